# Writes the help2man include file of kelvix-cli: a COMMANDS section with
# every command's own --help (the commands are read from the program's
# --help), followed by the hand-written sections in EXTRA.
# Run as: cmake -DCLI=<kelvix-cli> -DOUT=<file.h2m> -DEXTRA=<file.h2m> -P KelvixCliManInclude.cmake
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE usage RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed: ${rc}")
endif()

string(REPLACE "\n" ";" lines "${usage}")
set(in_commands FALSE)
set(commands "")
foreach(line IN LISTS lines)
  if(line STREQUAL "Commands:")
    set(in_commands TRUE)
  elseif(in_commands AND line STREQUAL "")
    set(in_commands FALSE)
  elseif(in_commands AND line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
    list(APPEND commands ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT commands)
  message(FATAL_ERROR "no commands found in the output of ${CLI} --help")
endif()

set(text "[COMMANDS]\n")
foreach(command IN LISTS commands)
  execute_process(COMMAND ${CLI} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${command} --help failed: ${rc}")
  endif()
  # Roff: backslashes escaped, no line may begin with a control character.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(READ ${EXTRA} extra)
file(WRITE ${OUT} "${text}\n${extra}")
