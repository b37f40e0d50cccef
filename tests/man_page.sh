#!/bin/sh
# The manual page renders without a warning, and names every message the
# program prints.
# Usage: man_page.sh LOOPLAB_1 LOOPLAB_CPP
set -u
page=$1
source=$2
command -v man >/dev/null || { echo "man is missing"; exit 1; }
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
	echo "man reports:"
	echo "$warnings"
	exit 1
fi
status=0
text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | tr -s ' ')
for message in "Usage: looplab <infile> <outfile>" "Cannot open" "Cannot rewind" "Cannot read" \
	"Cannot write" "Input and output are the same file" "Insufficient label numbers." \
	"Unmatched END DO at line" "Too many nested loops at line" "extends past column 72" \
	"Input changed while being read" "Unclosed DO at line" \
	"Preprocessor branches open different loops at line" "Unknown option" \
	"Cannot restructure loop at line" "Cannot restructure EXIT at line" \
	"Cannot restructure CYCLE at line" "No loop for EXIT at line" "No loop for CYCLE at line" \
	"Cannot take off construct name at line" "Cannot split statements at line" \
	"Too many continuation lines at line" "Remark in column 6 cut at line" \
	"More than two file names: to convert many files, name a folder for them" \
	"Free-form source" "looplab reads fixed form only; give" "needs a value" \
	"Invalid number of jobs" "Not a folder" "Cannot make folder" "Two inputs named" \
	": Killed by signal " " files failed" ": Cannot start a process"; do
	grep -rqF "$message" "$source" || { echo "the program no longer says: $message"; status=1; }
	case "$text" in
	*"$message"*) ;;
	*) echo "the manual does not explain: $message"; status=1 ;;
	esac
done
[ $status -eq 0 ] && echo "man page: 1 passed, 0 failed"
exit $status
