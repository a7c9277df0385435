# Run by cpack after it has staged the files: the installed-copy marker beside the program.
file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VEMO_MARKER}"
     "This program was installed by its package: its files live in the user's data folder.\n")
