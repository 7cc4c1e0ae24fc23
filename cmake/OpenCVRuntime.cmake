# OpenCV's core, DNN and picture modules of the target architecture as imported targets
# opencv_core, opencv_dnn and opencv_imgproc, for a cross build where Debian's arm64 OpenCV
# is there without its CMake package: libopencv-dnn-dev:arm64 installs beside the amd64
# development packages, libopencv-dev:arm64 (which holds OpenCVConfig.cmake) does not.
set(ZELTO_OPENCV_LIBDIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
foreach(module core dnn imgproc)
  # The development link where the module's -dev package is there, else the runtime's soname.
  find_library(ZELTO_OPENCV_${module} NAMES opencv_${module} libopencv_${module}.so.406
    PATHS ${ZELTO_OPENCV_LIBDIR} NO_DEFAULT_PATH REQUIRED)
  add_library(opencv_${module} SHARED IMPORTED)
  set_target_properties(opencv_${module} PROPERTIES IMPORTED_LOCATION ${ZELTO_OPENCV_${module}}
    INTERFACE_INCLUDE_DIRECTORIES "/usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/opencv4;/usr/include/opencv4")
endforeach()
