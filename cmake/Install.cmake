# What `cmake --install` puts under the prefix (the packages of debian/ split it in four):
#   lib/libzelto_cpu_beauty_preview.so.1.0.1, its soname link .so.1 and the .so link
#   lib/zelto-glimra/    the platform stand-ins (log, properties, inference runtime), found
#                        by the library through its run path; a phone's own libraries replace them
#   include/zelto_glimra.h
#   lib/cmake/ZeltoGlimra/   find_package(ZeltoGlimra 1.0) -> ZeltoGlimra::zelto_cpu_beauty_preview
#   lib/pkgconfig/zelto-glimra.pc
#   share/zelto-glimra/models/default/   the default networks and their RondoConfig.json
#   bin/glimra-demo, share/man/man1/glimra-demo.1
#   lib/gstreamer-1.0/libgstglimrabeauty.so   the GStreamer element (tools/gst-glimrabeauty)
include(CMakePackageConfigHelpers)

set(ZELTO_PLATFORM_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zelto-glimra)
set(ZELTO_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZeltoGlimra)

set_target_properties(zelto_cpu_beauty_preview PROPERTIES INSTALL_RPATH "$ORIGIN/zelto-glimra")
install(TARGETS zelto_cpu_beauty_preview EXPORT ZeltoGlimraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/zelto_glimra.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# In the export set too, so that a host's link finds them as the library's dependencies.
install(TARGETS zeltolog zeltoprop hnx EXPORT ZeltoGlimraTargets LIBRARY DESTINATION ${ZELTO_PLATFORM_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/models/default/RondoConfig.json
  ${PROJECT_SOURCE_DIR}/models/default/skin_smooth_192.onnx
  ${PROJECT_SOURCE_DIR}/models/default/skin_smooth_256.onnx
  DESTINATION ${ZELTO_MODEL_INSTALL_DIR})

if(TARGET glimra-demo)
  # A run path to the library only where the loader would not look anyway (/usr's packages need none).
  if(NOT ZELTO_LIBDIR_IS_SYSTEM)
    file(RELATIVE_PATH ZELTO_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
    set_target_properties(glimra-demo PROPERTIES INSTALL_RPATH "$ORIGIN/${ZELTO_BIN_TO_LIB}")
  endif()
  install(TARGETS glimra-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/glimra-demo/glimra-demo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(EXPORT ZeltoGlimraTargets NAMESPACE ZeltoGlimra:: DESTINATION ${ZELTO_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZeltoGlimraConfig.cmake.in
  ${CMAKE_BINARY_DIR}/ZeltoGlimraConfig.cmake INSTALL_DESTINATION ${ZELTO_CMAKE_INSTALL_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR ZELTO_MODEL_INSTALL_DIR)
# 1.x builds against any 1.y with y >= x; 2.0 would break the interface.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZeltoGlimraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZeltoGlimraConfig.cmake ${CMAKE_BINARY_DIR}/ZeltoGlimraConfigVersion.cmake
  DESTINATION ${ZELTO_CMAKE_INSTALL_DIR})

# The pkg-config file names the prefix the install goes to (a scratch prefix or the .deb's
# /usr), so it is written at install time.
set(ZELTO_PC_PREFIX "@ZELTO_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelto-glimra.pc.in ${CMAKE_BINARY_DIR}/zelto-glimra.pc.in @ONLY)
install(CODE "
  set(ZELTO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/zelto-glimra.pc.in\" \"${CMAKE_BINARY_DIR}/zelto-glimra.pc\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/zelto-glimra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

