#!/usr/bin/env bash
# The installed application, run from a prefix of its own with nothing of the
# build tree on its paths:
#   install_test.sh BUILD_DIR
# - cmake --install puts every file in the prefix, and the programs' run
#   paths are relative to their own folders;
# - the demo statement printed from the prefix loads the project's libraries
#   and the module from the prefix, and its PDF reads as the build's;
# - Spanish --help comes from the installed catalogue (gone, it is English);
# - the manual page renders without warnings and names every command, every
#   option of every command and the exit statuses;
# - the completion script loads in bash and completes the commands, every
#   option of every command, and values of the options.
# The commands and options are the program's own lists, from its refusals of
# an unknown command and of an unknown option.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fault() {
  echo "FAULT: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build_dir" --prefix "$prefix" > "$work/install.log"
for f in bin/tavro lib/tavro/libtavroplatform.so lib/tavro/libtavroprint.so \
  lib/tavro/libtavrowindows.so lib/tavro/libtavroappwindows.so lib/tavro/libtavrohost.so \
  lib/tavro/libtavromail.so lib/tavro/libtavro001.so share/tavro/translations/tavro_es.qm \
  share/tavro/translations/tavro_en.qm share/applications/tavro.desktop \
  share/icons/hicolor/scalable/apps/tavro.svg share/man/man1/tavro.1.gz \
  share/bash-completion/completions/tavro; do
  [ -s "$prefix/$f" ] || fault "cmake --install did not put $f in the prefix"
done
for f in bin/tavro lib/tavro/libtavroplatform.so lib/tavro/libtavroprint.so \
  lib/tavro/libtavrowindows.so lib/tavro/libtavroappwindows.so lib/tavro/libtavrohost.so \
  lib/tavro/libtavromail.so lib/tavro/libtavro001.so; do
  runpath=$(readelf -d "$prefix/$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case $runpath in
    '$ORIGIN'*) ;;
    *) fault "$f has the run path '$runpath', not one relative to its folder" ;;
  esac
done

# The installed program with the environment of a fresh login: no
# LD_LIBRARY_PATH, no TAVRO_MODULE, nothing that names the build (but the
# sanitizers' settings of a sanitized build).
installed() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen LANG=C \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@"
}
mkdir -p "$work/home" "$work/run"
tavro=$prefix/bin/tavro
ldd "$tavro" | grep -q 'not found' && fault "ldd finds not every library of bin/tavro: $(ldd "$tavro")"
ldd "$tavro" | awk '/libtavro/ {print $3}' | while read -r lib; do
  case $(realpath "$lib") in
    "$prefix"/*) ;;
    *) echo "FAULT: bin/tavro links $lib, outside the prefix" >&2; exit 1 ;;
  esac
done || failures=$((failures + 1))

cd "$work/run"
installed "$tavro" init --db demo.db --demo > /dev/null
status=0
installed LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$tavro" statement --db demo.db \
  --employee 1020304050 --loan 1001 --destination Disco --file x.pdf > out.txt 2> err.txt ||
  status=$?
[ "$status" -eq 0 ] || fault "the installed demo statement ended with $status: $(cat err.txt)"
grep -qx 'GLOBALRESPONSE=1' out.txt || fault "the installed demo statement printed '$(cat out.txt)'"
loaded=$(cat "$work"/ld.* | sed -n 's/.*calling init: \(.*libtavro[^ ]*\.so\)$/\1/p')
for lib in libtavroplatform.so libtavroprint.so libtavrohost.so libtavro001.so; do
  path=$(grep "/$lib\$" <<< "$loaded" || true)
  case $(realpath -m "${path:-none}") in
    "$prefix/lib/tavro/$lib") ;;
    *) fault "the installed statement loaded $lib from '${path:-nowhere}', not from the prefix" ;;
  esac
done
# A statement to a file shows no window: neither the windows nor Qt Widgets
# and its print support are loaded.
windowing=$(cat "$work"/ld.* | sed -n 's/.*calling init: //p' |
  grep -E 'libtavro(app)?windows\.so|libQt6(Widgets|PrintSupport)\.so' || true)
[ -z "$windowing" ] || fault "the installed statement to a file loaded $windowing"
# Nor the e-mail library and the libraries of its formats and protocol.
mailing=$(cat "$work"/ld.* | sed -n 's/.*calling init: //p' |
  grep -E 'libtavromail\.so|libqpdf|libgmime|libcurl' || true)
[ -z "$mailing" ] || fault "the installed statement to a file loaded $mailing"
# A statement mailed (written as a message, nothing sent) loads the e-mail
# library from the prefix.
rm -f "$work"/ld.*
mkdir -p "$work/run/previa"
status=0
installed LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$tavro" statement --db demo.db \
  --employee 1020304050 --loan 1001 --destination Correo --dry-run --out previa \
  --mail-from 'Nomina <nomina@example.com>' > out.txt 2> err.txt || status=$?
[ "$status" -eq 0 ] && [ -s previa/1020304050-1001.eml ] ||
  fault "the installed statement mailed as a dry run ended with $status: $(cat out.txt err.txt)"
path=$(cat "$work"/ld.* | sed -n 's/.*calling init: \(.*libtavromail\.so\)$/\1/p')
[ "$(realpath -m "${path:-none}")" = "$prefix/lib/tavro/libtavromail.so" ] ||
  fault "the mailed statement loaded libtavromail.so from '${path:-nowhere}', not from the prefix"
# Where windows are asked for, the windows library comes from the prefix:
# without a display, tavro window says why it cannot show one.
rm -f "$work"/ld.*
status=0
installed LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" QT_QPA_PLATFORM=xcb "$tavro" window \
  > /dev/null 2> err.txt || status=$?
[ "$status" -eq 1 ] && grep -q 'cannot show windows' err.txt ||
  fault "the installed tavro window without a display ended with $status: $(cat err.txt)"
path=$(cat "$work"/ld.* | sed -n 's/.*calling init: \(.*libtavroappwindows\.so\)$/\1/p')
[ "$(realpath -m "${path:-none}")" = "$prefix/lib/tavro/libtavroappwindows.so" ] ||
  fault "tavro window loaded libtavroappwindows.so from '${path:-nowhere}', not from the prefix"
# The same statement from the build tree reads word for word the same, but
# for the date and time of day of the run.
QT_QPA_PLATFORM=offscreen LANG=C "$build_dir/bin/tavro" statement --db demo.db \
  --employee 1020304050 --loan 1001 --destination Disco --file built.pdf > /dev/null
for pdf in x built; do
  pdftotext -layout $pdf.pdf - | sed -E 's/(Fecha|Hora) : [0-9.]+/\1 : (run)/' > $pdf.txt
done
mv x.txt installed.txt
[ -s installed.txt ] || fault "the installed statement's PDF holds no text"
diff built.txt installed.txt > /dev/null ||
  fault "the installed statement reads differently from the build's: $(diff built.txt installed.txt | head -5)"

# Spanish from the installed catalogue, and English once it is gone.
spanish() {
  installed LANGUAGE=es LANG=es_CO.UTF-8 "$tavro" --help | head -1
}
first=$(spanish)
case $first in
  uso:*) ;;
  *) fault "tavro --help under es_CO.UTF-8 from the prefix begins '$first', not 'uso:'" ;;
esac
mv "$prefix/share/tavro/translations/tavro_es.qm" "$work/tavro_es.qm"
first=$(spanish)
case $first in
  usage:*) ;;
  *) fault "without the installed Spanish catalogue --help begins '$first', not 'usage:'" ;;
esac
mv "$work/tavro_es.qm" "$prefix/share/tavro/translations/tavro_es.qm"

# The program's own lists of its commands and of each command's options.
commands=$( (installed "$tavro" no-such-command 2>&1 || true) |
  sed -n 's/.*the commands are \(.*\)$/\1/p' | sed 's/ and /, /' | tr -d ' ' | tr , ' ')
[ -n "$commands" ] || fault "tavro no longer lists its commands when refusing an unknown one"
options_of() {
  (installed "$tavro" "$1" --no-such-option 2>&1 || true) |
    sed -n 's/.*tavro '"$1"' takes \(.*\); see .*/\1/p' | tr -d ' ' | tr , ' '
}

# The manual page.
man_text=$work/man.txt
zcat "$prefix/share/man/man1/tavro.1.gz" | groff -man -Tutf8 -ww -z 2> "$work/groff.txt"
[ -s "$work/groff.txt" ] && fault "the manual page renders with warnings: $(cat "$work/groff.txt")"
# man-db writes plain text into a pipe.
MANWIDTH=80 man -l "$prefix/share/man/man1/tavro.1.gz" > "$man_text" 2> /dev/null
grep -q '^EXIT STATUS' "$man_text" || fault "the manual page has no EXIT STATUS section"
version=$(installed "$tavro" --version)
grep -q "$version" "$man_text" || fault "the manual page is not that of $version"
section() { sed -n "/^$1/,/^[A-Z]/p" "$man_text"; }
# Every status that statement --help lists is explained in EXIT STATUS.
for code in $(installed "$tavro" statement --help | sed -n 's/^  \([0-9]\)  .*/\1/p'); do
  section 'EXIT STATUS' | grep -qE "^ +$code\$|^ +$code +[a-z]" ||
    fault "the manual page does not explain exit status $code"
done
for c in $commands; do
  grep -qE "^ +tavro $c( |$)" "$man_text" || fault "the manual page's synopsis lacks tavro $c"
  options=$(options_of "$c")
  [ -n "$options" ] || fault "tavro $c no longer lists its options when refusing an unknown one"
  for o in $options; do
    grep -qE -- "(^|[^a-z-])$o([^a-z-]|\$)" "$man_text" ||
      fault "the manual page does not mention $o of tavro $c"
  done
done

# The completion script, loaded in a plain bash, completing like a user's Tab.
complete_line() {
  # complete_line WORD...: the words of the line, the last one being completed.
  bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _tavro; printf "%s\n" "${COMPREPLY[@]}" | sort' \
    bash "$prefix/share/bash-completion/completions/tavro" "$@"
}
registered=$(bash --norc --noprofile -c 'source "$1"; complete -p tavro' bash \
  "$prefix/share/bash-completion/completions/tavro")
[ "$registered" = "complete -F _tavro tavro" ] || fault "the completion registers '$registered'"
got=$(complete_line "$tavro" "" | tr '\n' ' ')
for c in $commands; do
  grep -qw -- "$c" <<< "$got" || fault "tavro <Tab> does not offer $c: $got"
done
[ "$(complete_line "$tavro" sta)" = statement ] || fault "tavro sta<Tab> is not statement"
for c in $commands; do
  want=$( (options_of "$c" | tr ' ' '\n'; echo --help) | sort)
  got=$(complete_line "$tavro" "$c" --)
  [ "$got" = "$want" ] || fault "tavro $c --<Tab> offers $(echo $got), not $(echo $want)"
done
# Values: the choices' words, folders, and the codes of the database of --db.
cases=(
  "Disco|statement --destination D"
  "MetaFile|batch --out . --destination M"
  "window|statement --ui w"
  "json|loans --format j"
  "close|statement --preview c"
  "Tavro:Debug|var --db demo.db Tav"
  "1020304050|statement --db demo.db --employee 102"
  "1001 1002|statement --db demo.db --employee 1020304050 --loan 10"
)
for case_ in "${cases[@]}"; do
  want=${case_%%|*}
  read -r -a words <<< "${case_#*|}"
  got=$(complete_line "$tavro" "${words[@]}" | tr '\n' ' ')
  [ "${got% }" = "$want" ] || fault "tavro ${case_#*|}<Tab> offers '${got% }', not '$want'"
done
mkdir -p "$work/run/out-folder"
got=$(complete_line "$tavro" batch --out out-f)
[ "$got" = out-folder ] || fault "tavro batch --out out-f<Tab> offers '$got', not the folder out-folder"

if [ "$failures" -ne 0 ]; then
  echo "$failures faults" >&2
  exit 1
fi
echo "installed into a prefix: files, run paths, the demo statement from the prefix, the" \
  "Spanish catalogue, the manual page and the completion all right"
