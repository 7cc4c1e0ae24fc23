# One Debian package with the runtime and the development files: `cpack -G DEB` in the
# release build (scripts/check-install.sh builds and inspects it). dpkg-shlibdeps derives
# the dependencies from the libraries that the binaries really link (cJSON, OpenCV's DNN for
# the runtime stand-in, dlib and OpenCV's picture and video modules for glimra-demo); the
# package's own libraries in the build's lib/ are not looked up in other packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelto-glimra)
set(CPACK_PACKAGE_VENDOR "Zelto Glimra maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Face retouch of NV21/NV12 camera preview frames")
set(CPACK_PACKAGE_DESCRIPTION "libzelto_cpu_beauty_preview retouches the faces in camera preview frames: \
skin soften by a neural network and classical filters, colour tables and masks. The package \
holds the shared library, its header, CMake and pkg-config files, the default models, the \
desktop stand-ins of the platform libraries and the glimra-demo host tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zelto Glimra maintainers <glimra@zelto.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_STRIP_FILES ON)
include(CPack)
