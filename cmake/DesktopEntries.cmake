# The desktop entries of the installed programs, written at install time, as
# only then is the prefix known. Their values are escaped as desktop
# launchers unescape them (strings, then quoted arguments, then field
# codes), so that a prefix with a space, a "%" or a
# quote still gives entries that start the programs.

# A value of type string: the backslash and the control characters escaped.
function(zumo_desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Exec's value that starts the program at path without arguments: the path
# as one quoted argument (", `, $ and \ escaped inside the quotes), each "%"
# doubled so that none reads as a field code, the whole escaped as a string.
# GLib looks for the first argument's program before it reads "%%" as "%"
# and drops an entry whose program it does not find: a path with a "%" is
# started through env.
function(zumo_desktop_exec out path)
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${path}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(command "\"${quoted}\"")
  if(path MATCHES "%")
    set(command "env ${command}")
  endif()
  zumo_desktop_string(value "${command}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A folder of GNUInstallDirs as an absolute path below the install prefix.
function(zumo_installed_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# One entry for each program, starting it through its link in bindir, in
# its program folder; the icons lie below datadir.
function(zumo_install_desktop_entries bindir programdir datadir)
  zumo_installed_path(bin "${bindir}")
  zumo_installed_path(folder "${programdir}")
  zumo_installed_path(data "${datadir}")
  foreach(program Zumo3B Zumo3Config)
    if(program STREQUAL "Zumo3B")
      set(name "Zumo3 Calligraphy")
      set(comment "Write brush calligraphy with a pen tablet")
      set(categories "Graphics;")
    else()
      set(name "Zumo3 Settings")
      set(comment "Settings of the Zumo3 calligraphy program")
      set(categories "Settings;Graphics;")
    endif()
    zumo_desktop_exec(exec "${bin}/${program}")
    zumo_desktop_string(path "${folder}")
    zumo_desktop_string(icon "${data}/icons/hicolor/64x64/apps/${program}.png")
    set(file "$ENV{DESTDIR}${data}/applications/${program}.desktop")
    message(STATUS "Installing: ${file}")
    file(WRITE "${file}" "[Desktop Entry]
Type=Application
Name=${name}
Comment=${comment}
Exec=${exec}
Path=${path}
Icon=${icon}
Terminal=false
Categories=${categories}
")
  endforeach()
endfunction()
