# What the Windows zip holds (cpack in the windows preset's build; cpack.cmake makes the zip):
#
#   gridlog-<version>-win64/
#     gridlog.exe, gridlog-rd.exe, gridlog-standin.exe, gridlog-dosbox.exe
#                           each program this build has (a .exe alone: static runtime)
#     README.txt            for Windows drivers: where the files go, the answers with dbox.exe
#     manual/<page>.txt     the manual pages as plain text, 80 columns
#     examples/             the demo league's event, game folder, sample generator and the
#                           DOSBox stand-in game with its dbox.cfg
#
# Text files for a Windows reader (README.txt, the manual pages) have CR LF line ends.
set(programs)
foreach(program gridlog gridlog-rd gridlog-standin gridlog-dosbox)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
    list(APPEND programs "${program}.exe")
  endif()
endforeach()
list(JOIN programs ", " GRIDLOG_ZIP_PROGRAMS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-Windows.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)

# The manual pages: scdoc's roff (made as the Linux build makes it), set as text by groff.
find_program(GRIDLOG_SCDOC scdoc DOC "scdoc, which makes the manual pages")
find_program(GRIDLOG_GROFF groff DOC "groff, which sets the manual pages as text for the Windows zip")
file(GLOB sources RELATIVE ${PROJECT_SOURCE_DIR}/man ${PROJECT_SOURCE_DIR}/man/*.1.scd)
if(GRIDLOG_SCDOC AND GRIDLOG_GROFF)
  set(texts)
  foreach(source ${sources})
    string(REGEX REPLACE "\\.1\\.scd$" "" name ${source})
    set(roff ${PROJECT_BINARY_DIR}/manual/${name}.1)
    set(text ${PROJECT_BINARY_DIR}/manual/${name}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/manual
      COMMAND ${CMAKE_COMMAND} -DSCDOC=${GRIDLOG_SCDOC} -DSOURCE=${PROJECT_SOURCE_DIR}/man/${source}
        -DPAGE=${roff} -P ${PROJECT_SOURCE_DIR}/man/scdoc.cmake
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GRIDLOG_GROFF} -DROFF=${roff} -DTEXT=${text}
        -P ${CMAKE_CURRENT_LIST_DIR}/manual_text.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${source} ${PROJECT_SOURCE_DIR}/man/scdoc.cmake
        ${CMAKE_CURRENT_LIST_DIR}/manual_text.cmake
      COMMENT "Setting the manual page ${name} as text"
      VERBATIM)
    list(APPEND texts ${text})
  endforeach()
  add_custom_target(manual_texts ALL DEPENDS ${texts})
  install(FILES ${texts} DESTINATION manual)
else()
  message(WARNING "scdoc or groff was not found: the manual pages are not set as text, and cpack stops "
    "(on Debian: apt-get install scdoc groff-base)")
  install(CODE "message(FATAL_ERROR \"The manual pages were not set as text: scdoc or groff was not found \"
    \"when this build was configured (on Debian: apt-get install scdoc groff-base, then configure again).\")")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/demo/event.json ${PROJECT_SOURCE_DIR}/demo/oval-league.txt
  ${PROJECT_SOURCE_DIR}/demo/make_sample_files.py
  ${PROJECT_SOURCE_DIR}/demo/dosbox/GAME.BAT ${PROJECT_SOURCE_DIR}/demo/dosbox/dbox.cfg
  DESTINATION examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/game DESTINATION examples)
