# Writes the menu entries into the install tree. This runs inside `cmake --install` (and inside
# cpack's install step), not when the build is configured: `cmake --install build --prefix DIR`
# chooses the prefix only then, and an entry starts its program by the installed path, so that
# it works whether or not the prefix's bin/ is on the PATH of the desktop that reads it.
#
# Set by packaging/CMakeLists.txt before it includes this file:
#   ZPT_DESKTOP_TEMPLATES  the *.desktop.in templates, whose Exec= reads
#                          @CMAKE_INSTALL_FULL_BINDIR@/program
#   ZPT_BINDIR, ZPT_DATADIR  GNUInstallDirs' CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR
#   ZPT_STAGING            a folder of the build tree where the entries are written first

# An Exec= value as the desktop entry format wants it: one argument, quoted when it holds a
# character the format reserves (a prefix under "/home/Ana Maria", say), with the escapes of the
# quoted form and of the string type on top, and "%" doubled, since "%" starts a field code.
function(zpt_desktop_exec_value value out)
    if(value MATCHES "[\n\r]")
        message(FATAL_ERROR "the menu entries cannot start a program whose path holds a line "
            "break: ${value}")
    endif()
    if(value MATCHES "[ \t\"'\\><~|&;$*?#()`]")
        string(REPLACE "\\" "\\\\" value "${value}")
        string(REPLACE "\"" "\\\"" value "${value}")
        string(REPLACE "`" "\\`" value "${value}")
        string(REPLACE "$" "\\$" value "${value}")
        set(value "\"${value}\"")
        # The string type's own escape, applied to the file before the quoting is read.
        string(REPLACE "\\" "\\\\" value "${value}")
    endif()
    string(REPLACE "%" "%%" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(zpt_install_desktop_entries)
    # What GNUInstallDirs would compute for this prefix; a relative dir is under the prefix.
    if(IS_ABSOLUTE "${ZPT_BINDIR}")
        set(CMAKE_INSTALL_FULL_BINDIR "${ZPT_BINDIR}")
    else()
        set(CMAKE_INSTALL_FULL_BINDIR "${CMAKE_INSTALL_PREFIX}/${ZPT_BINDIR}")
    endif()
    if(IS_ABSOLUTE "${ZPT_DATADIR}")
        set(applications "${ZPT_DATADIR}/applications")
    else()
        set(applications "${CMAKE_INSTALL_PREFIX}/${ZPT_DATADIR}/applications")
    endif()

    foreach(template IN LISTS ZPT_DESKTOP_TEMPLATES)
        get_filename_component(entry "${template}" NAME_WLE)
        set(written "${ZPT_STAGING}/${entry}")
        configure_file("${template}" "${written}" @ONLY)

        # The path goes in as it is; where it needs the format's quoting, the Exec= line is
        # rewritten with the escaped value (an ordinary prefix leaves the line untouched).
        file(STRINGS "${written}" exec_lines REGEX "^Exec=")
        file(READ "${written}" text)
        foreach(line IN LISTS exec_lines)
            string(REGEX REPLACE "^Exec=" "" program "${line}")
            zpt_desktop_exec_value("${program}" value)
            string(REPLACE "\n${line}\n" "\nExec=${value}\n" text "${text}")
        endforeach()
        file(WRITE "${written}" "${text}")

        file(INSTALL "${written}" DESTINATION "${applications}")
    endforeach()
endfunction()

zpt_install_desktop_entries()
