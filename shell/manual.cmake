# Writes trovik-shell(1), gzip-compressed, from what the built shell itself
# prints for --help, --version and the command help, so the manual says what
# the program does.
#   cmake -DSHELL=<trovik-shell> -DOUTPUT=<trovik-shell.1.gz> -P manual.cmake

function(shell_says variable)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          ${SHELL} ${ARGN}
    INPUT_FILE ${input} OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Text shown as it is: backslashes escaped, and no line taken for a request.
function(verbatim variable text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${variable} ".nf\n${text}\n.fi" PARENT_SCOPE)
endfunction()

get_filename_component(work ${OUTPUT} DIRECTORY)
set(input ${work}/trovik-shell-help.in)
file(WRITE ${input} "")
shell_says(help --help)
shell_says(version --version)
file(WRITE ${input} "help\n")
shell_says(commands)

string(REGEX MATCH "^usage: [^\n]*\n[^\n]*" usage "${help}")
string(LENGTH "${usage}" length)
string(SUBSTRING "${help}" ${length} -1 about)
string(STRIP "${about}" about)
string(REGEX REPLACE "^usage: +" "" usage "${usage}")
string(REGEX REPLACE "\n +" "\n" usage "${usage}")

verbatim(usage "${usage}")
verbatim(about "${about}")
verbatim(commands "${commands}")
file(WRITE ${work}/trovik-shell.1
  ".TH TROVIK-SHELL 1 \"\" \"${version}\" \"User Commands\"\n"
  ".SH NAME\ntrovik-shell \\- interactive shell over a Trovik table\n"
  ".SH SYNOPSIS\n${usage}\n"
  ".SH DESCRIPTION\n${about}\n"
  ".SH COMMANDS\n${commands}\n")
execute_process(COMMAND gzip -9nc ${work}/trovik-shell.1 OUTPUT_FILE ${OUTPUT}
  COMMAND_ERROR_IS_FATAL ANY)
