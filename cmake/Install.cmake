# Installation in three components, one per Debian package (debian/*.install):
#   corvane, vantrel: the program, its desktop entry, icons, manual page and AppStream metadata;
#   demo: the demo notary database's scripts, the report template samples and the command
#         corvane-demo-db that creates the database.
# A plain `cmake --install` installs all three.
set(LINUX_RESOURCES ${PROJECT_SOURCE_DIR}/resources/linux)

function(install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  foreach(size 16 24 32 48 64 72 96 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/app-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${component}.png COMPONENT ${component})
  endforeach()
  install(FILES ${LINUX_RESOURCES}/${component}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${component})
  install(FILES ${LINUX_RESOURCES}/org.corvane.${target}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${component})
  configure_file(${LINUX_RESOURCES}/man/${target}.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/${target}.1 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${target}.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
install_program(Corvane corvane)
install_program(Vantrel vantrel)

# The demo keeps the layout of the source tree (scripts/ beside db/), which is how
# create-demo-db.sh finds the SQL scripts; the command is a link to it.
set(DEMO_DIR ${CMAKE_INSTALL_DATADIR}/corvane-demo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db/ DESTINATION ${DEMO_DIR}/db COMPONENT demo PATTERN README.md EXCLUDE)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/create-demo-db.sh DESTINATION ${DEMO_DIR}/scripts COMPONENT demo)
install(FILES ${LINUX_RESOURCES}/man/corvane-demo-db.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT demo)
# Relative, so that it holds for the prefix given at install time too.
file(RELATIVE_PATH DEMO_COMMAND_TARGET /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${DEMO_DIR}/scripts/create-demo-db.sh)
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  file(CREATE_LINK ${DEMO_COMMAND_TARGET} \"\${bindir}/corvane-demo-db\" SYMBOLIC)
  message(STATUS \"Installing: \${bindir}/corvane-demo-db -> ${DEMO_COMMAND_TARGET}\")
" COMPONENT demo)

# The package versions, read by debian/rules: the programs' own file versions.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package-versions.txt CONTENT
"corvane ${CORVANE_FILE_VERSION}
vantrel ${VANTREL_FILE_VERSION}
corvane-demo ${CORVANE_FILE_VERSION}
")
