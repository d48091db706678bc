# The desktop entries of the installed programs, made at install time, as
# only then is the prefix known. Their values are escaped as desktop
# launchers unescape them (strings, then quoted arguments, then field
# codes), so that a prefix with a space, a "%", a "=" or a quote still gives
# entries that start the programs.

# A value of type string: the backslash and the control characters escaped.
function(zumo_desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One quoted argument of Exec: ", `, $ and \ escaped inside the quotes and
# each "%" doubled, so that none reads as a field code.
function(zumo_desktop_argument out text)
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${text}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

# Exec's value that starts the program at path without arguments, escaped
# as a string. GLib looks for the first argument's program before it reads
# "%%" as "%" and drops an entry whose program it does not find, so a path
# with a "%" is handed to sh as an argument, which runs it whatever else it
# holds (env would take a path with a "=" for a variable).
function(zumo_desktop_exec out path)
  zumo_desktop_argument(command "${path}")
  if(path MATCHES "%")
    zumo_desktop_argument(script [[exec "$0"]])
    set(command "sh -c ${script} ${command}")
  endif()
  zumo_desktop_string(value "${command}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A folder of GNUInstallDirs as an absolute path below the install prefix. A
# relative prefix is taken from the folder the install runs in, as the
# install of the files does.
function(zumo_installed_path out dir)
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  if(NOT IS_ABSOLUTE "${prefix}")
    cmake_path(ABSOLUTE_PATH prefix BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
    string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
  endif()
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# One entry for each program, starting it through its link in bindir, in
# its program folder; the icons lie below datadir. The entries are written
# below staging, in a folder for each set of paths so that installs into
# other prefixes at the same time keep apart; entries is set to their files
# and destination to the folder they go to. The caller installs them with
# file(INSTALL) in the install script's own scope, where the install's
# manifest is gathered.
function(zumo_stage_desktop_entries entries_out destination_out bindir programdir datadir staging)
  zumo_installed_path(bin "${bindir}")
  zumo_installed_path(folder "${programdir}")
  zumo_installed_path(data "${datadir}")
  string(MD5 paths "${bin}\n${folder}\n${data}")
  set(staging "${staging}/${paths}")
  set(entries "")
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
    file(WRITE "${staging}/${program}.desktop" "[Desktop Entry]
Type=Application
Name=${name}
Comment=${comment}
Exec=${exec}
Path=${path}
Icon=${icon}
Terminal=false
Categories=${categories}
")
    list(APPEND entries "${staging}/${program}.desktop")
  endforeach()
  set(${entries_out} "${entries}" PARENT_SCOPE)
  set(${destination_out} "${data}/applications" PARENT_SCOPE)
endfunction()
