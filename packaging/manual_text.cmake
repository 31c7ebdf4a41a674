# Sets one manual page (roff) as plain text for Windows: 80 columns, no bold or underline by
# overstriking, no escape sequences, CR LF line ends. Run as
# cmake -DGROFF=groff -DROFF=page.1 -DTEXT=page.txt -P manual_text.cmake.
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=78n ${ROFF}
  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not set ${ROFF} as text (status ${status}): ${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT}.part "${text}")
file(RENAME ${TEXT}.part ${TEXT})
