# Third-party packages, all from Debian.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)

# NEON intrinsics come from arm_neon.h on Arm and from SIMDe everywhere else.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  find_path(SIMDE_INCLUDE_DIR simde/arm/neon.h REQUIRED)
endif()

if(ZELTO_HNX_STANDIN AND CMAKE_CROSSCOMPILING)
  find_package(OpenCV QUIET COMPONENTS core dnn imgproc)
  if(NOT OpenCV_FOUND)
    include(${CMAKE_CURRENT_LIST_DIR}/OpenCVRuntime.cmake)
  endif()
elseif(ZELTO_HNX_STANDIN)
  find_package(OpenCV REQUIRED COMPONENTS core dnn imgproc)
endif()
