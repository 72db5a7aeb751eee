# Debian packages of the build with CPack (cpack -G DEB in the build folder): one runtime package per
# shared library, named for its SONAME (libtrlipc1, ...), the development package libomra-dev, portico
# (the command, the setup library, the Qt presenter plugin, man page and completion; its maintainer
# scripts register the driver with unixODBC) and zentrixd.
#
# A package installs under /usr, where the libraries are in a folder the dynamic loader searches, so
# packaged files carry no run path: cpack sets OMRA_PACKAGE_BUILD for the install scripts, which then
# remove the $ORIGIN run paths that keep "cmake --install --prefix DIR" relocatable, and put each
# package's copyright and changelog in /usr/share/doc/<package>.

# The release's date (changelog, man pages), as seconds since 1970, so that a rebuild gives the same
# files.
set(OMRA_RELEASE_EPOCH 1797163200)  # 2026-12-13 12:00 UTC
set(OMRA_PACKAGE_DOC_SOURCE ${PROJECT_SOURCE_DIR}/packaging/debian)

# The package of each component; the runtime package of a library is named for its SONAME.
set(OMRA_LIBRARY_COMPONENTS trlipc omraplatform omrautils portico)
foreach(library IN LISTS OMRA_LIBRARY_COMPONENTS)
  set(OMRA_PACKAGE_NAME_lib${library} lib${library}${PROJECT_VERSION_MAJOR})
endforeach()
set(OMRA_PACKAGE_NAME_dev libomra-dev)
set(OMRA_PACKAGE_NAME_portico portico)
set(OMRA_PACKAGE_NAME_zentrixd zentrixd)

# omra_package_files(target component destination): what a packaged target needs beyond its install
# rule: no run path inside a package, and the component's documentation (once per component).
function(omra_package_files target component destination)
  install(CODE "
    if(OMRA_PACKAGE_BUILD)
      file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\")
    endif()" COMPONENT ${component})
  omra_package_docs(${component})
endfunction()

# omra_package_docs(component): /usr/share/doc/<package>/copyright and changelog.gz, in packages only.
function(omra_package_docs component)
  get_property(done GLOBAL PROPERTY OMRA_PACKAGE_DOCS_${component})
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY OMRA_PACKAGE_DOCS_${component} TRUE)
  set(package ${OMRA_PACKAGE_NAME_${component}})
  install(CODE "
    if(OMRA_PACKAGE_BUILD)
      # file(INSTALL) puts DESTDIR in front by itself.
      set(doc \"\${CMAKE_INSTALL_PREFIX}/share/doc/${package}\")
      file(INSTALL \"${OMRA_PACKAGE_DOC_SOURCE}/copyright\" \"${PROJECT_BINARY_DIR}/packaging/changelog.gz\"
           DESTINATION \"\${doc}\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()" COMPONENT ${component})
endfunction()

# changelog.gz as Debian wants it: gzip -9 without a time stamp, so that the packages are reproducible.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${OMRA_PACKAGE_DOC_SOURCE}/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${OMRA_PACKAGE_DOC_SOURCE}/changelog VERBATIM)
add_custom_target(omra_package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

macro(omra_configure_cpack)
  set(CPACK_PACKAGE_NAME omra)
  set(CPACK_PACKAGE_VENDOR "Zentrix client developers")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  # Each package has a description of its own; CPack would put the project's in front of each unless
  # the summary is its default.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
  set(CPACK_PACKAGE_CONTACT "Zentrix client developers <zentrix-client@example.org>")
  set(CPACK_GENERATOR DEB)
  set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_CUSTOM_INSTALL_VARIABLES "OMRA_PACKAGE_BUILD=ON")
  set(CPACK_COMPONENTS_ALL libtrlipc libomraplatform libomrautils libportico dev portico zentrixd)

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A shlibs file for every library with a versioned SONAME (the plugins in omra/ have none).
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # dpkg-shlibdeps finds the project's own libraries in the build tree; their packages' dependencies
  # come from the component dependencies below, with the exact version.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})

  foreach(component IN ITEMS libtrlipc libomraplatform libomrautils libportico dev portico zentrixd)
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${OMRA_PACKAGE_NAME_${component}})
  endforeach()
  foreach(library IN LISTS OMRA_LIBRARY_COMPONENTS)
    string(TOUPPER lib${library} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION libs)
    # The dynamic loader's cache is refreshed by the ldconfig trigger (CPack adds maintainer scripts
    # that call ldconfig as well).
    set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${OMRA_PACKAGE_DOC_SOURCE}/library/triggers)
  endforeach()
  # The ODBC subtrees of the registry are unixODBC's files when its installer library is there.
  set(CPACK_DEBIAN_LIBOMRAPLATFORM_PACKAGE_RECOMMENDS libodbcinst2)
  set(CPACK_DEBIAN_LIBPORTICO_PACKAGE_RECOMMENDS libodbcinst2)
  set(CPACK_COMPONENT_LIBOMRAUTILS_DEPENDS libomraplatform)
  set(CPACK_COMPONENT_LIBPORTICO_DEPENDS libtrlipc libomraplatform libomrautils)
  set(CPACK_COMPONENT_DEV_DEPENDS libtrlipc libomraplatform libomrautils libportico)
  set(CPACK_COMPONENT_PORTICO_DEPENDS libtrlipc libomraplatform libomrautils libportico)

  set(CPACK_DEBIAN_LIBTRLIPC_DESCRIPTION "TRLIPC message-passing and remote-procedure runtime
TRLIPC talks to the Zentrix server over TCP or pipes: channels with login and
reconnect, a packet protocol with multi-packet messages, acknowledgments and
resends, table-driven packing of typed arguments, the DBIRPI and TRLRPI
remote-procedure groups, dynamic arrays, memory helpers and log files.")
  set(CPACK_DEBIAN_LIBOMRAPLATFORM_DESCRIPTION "platform layer of the Zentrix client libraries
omraplatform provides what the client libraries were written against: a
registry kept in SQLite and in unixODBC's own files, and a small application
framework whose dialogs are drawn by a Qt presenter plugin or, in tests, by a
scripted presenter.")
  set(CPACK_DEBIAN_LIBOMRAUTILS_DESCRIPTION "utility library of the Zentrix client
OmraUtils holds registry, string, path and temporary-file utilities, the
password scrambler, a status box, a support dialog and a bitmap loader.")
  set(CPACK_DEBIAN_LIBPORTICO_DESCRIPTION "connection configurations for the Zentrix server
Portico keeps named connection configurations in the registry store, shows
the dialogs that pick, add, edit and test them, and provides the ODBC
data-source entry points.")
  set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the Zentrix client libraries
Headers, pkg-config files and CMake package files of TRLIPC (a C API),
Portico, OmraUtils and omraplatform.")
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_PORTICO_DESCRIPTION "command-line front door of the Zentrix client
portico lists, shows, adds, edits, tests, exports and imports connections to
Zentrix servers, edits their variables, manages their ODBC data sources and
registers the Portico driver with unixODBC. The package holds the setup
library that unixODBC's installer loads for the driver and the Qt plugin
that draws the dialogs.")
  set(CPACK_DEBIAN_PORTICO_PACKAGE_SECTION database)
  set(CPACK_DEBIAN_PORTICO_PACKAGE_RECOMMENDS zentrixd)
  set(CPACK_DEBIAN_PORTICO_PACKAGE_CONTROL_EXTRA
      ${OMRA_PACKAGE_DOC_SOURCE}/portico/postinst ${OMRA_PACKAGE_DOC_SOURCE}/portico/prerm
      ${OMRA_PACKAGE_DOC_SOURCE}/portico/postrm)
  set(CPACK_DEBIAN_ZENTRIXD_DESCRIPTION "simulated Zentrix server for development and tests
zentrixd answers the Zentrix wire protocol on a loopback port or over pipes:
logins against accounts it is given, the DBIRPI and TRLRPI remote procedures,
and scenarios that misbehave on purpose. It is not the Zentrix server.")
  set(CPACK_DEBIAN_ZENTRIXD_PACKAGE_SECTION database)
  include(CPack)
endmacro()
