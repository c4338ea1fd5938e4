# The desktop program: the GTK + WebKitGTK window layer, with the interface built by npm,
# compressed with Brotli and compiled in as the asset table.

pkg_check_modules(DESKTOP REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
# The Node.js that scripts/setup installs into .tools/node when the system's is too old comes
# first; looked up on every configure (an older build folder may hold another in its cache).
unset(TESSAK_NODE CACHE)
find_program(TESSAK_NODE node HINTS ${CMAKE_SOURCE_DIR}/.tools/node/bin NO_CACHE REQUIRED)

set(TESSAK_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
if(NOT EXISTS ${TESSAK_UI_DIR}/node_modules)
  message(WARNING "ui/node_modules is missing: run scripts/setup before building the desktop program")
endif()

file(GLOB_RECURSE TESSAK_UI_SOURCES CONFIGURE_DEPENDS
  ${TESSAK_UI_DIR}/src/*
  ${TESSAK_UI_DIR}/public/*)
list(APPEND TESSAK_UI_SOURCES
  ${TESSAK_UI_DIR}/index.html
  ${TESSAK_UI_DIR}/package.json
  ${TESSAK_UI_DIR}/package-lock.json
  ${TESSAK_UI_DIR}/vite.config.ts
  ${TESSAK_UI_DIR}/tailwind.config.ts
  ${TESSAK_UI_DIR}/postcss.config.js
  ${TESSAK_UI_DIR}/tsconfig.json)

set(TESSAK_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(TESSAK_ASSET_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${TESSAK_ASSET_SOURCE}
  COMMAND ${TESSAK_NODE} node_modules/typescript/bin/tsc --noEmit
  COMMAND ${CMAKE_COMMAND} -E env TESSAK_PROJECT_URL=${TESSAK_PROJECT_URL}
          ${TESSAK_NODE} node_modules/vite/bin/vite.js build --logLevel warn
          --outDir ${TESSAK_UI_DIST} --emptyOutDir
  COMMAND ${TESSAK_NODE} ${CMAKE_SOURCE_DIR}/cmake/embed_assets.mjs ${TESSAK_UI_DIST} ${TESSAK_ASSET_SOURCE}
  WORKING_DIRECTORY ${TESSAK_UI_DIR}
  DEPENDS ${TESSAK_UI_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/embed_assets.mjs
  COMMENT "Building the interface and its asset table"
  VERBATIM)

# The desktop program's own front: the only layer that sees GTK and WebKit.
tessak_layer(desktop DEPENDS common platform infrastructure terminal application commands
                     LIBRARIES PkgConfig::DESKTOP)
add_executable(tessak ${CMAKE_SOURCE_DIR}/src/app/desktop_main.cpp ${TESSAK_ASSET_SOURCE})
# The window layer's headers speak GTK and WebKit, so the program that starts it declares them too.
target_link_libraries(tessak PRIVATE tessak_core tessak_desktop PkgConfig::DESKTOP)
target_compile_definitions(tessak_desktop PRIVATE
  TESSAK_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  TESSAK_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  TESSAK_VERSION_PATCH=${PROJECT_VERSION_PATCH})
set_target_properties(tessak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
