// The conversion of one file, as the single-file form runs it and as each
// process of the many-files form runs it: opening the two files, the
// passes, the removal of a failed or killed run's output, the messages.
#pragma once

#include <csignal>

namespace looplab {

struct FileJob {
	const char *in_path = nullptr;
	const char *out_path = nullptr; // the file written
	// When set, out_path is a new temporary file that is renamed to this
	// name once the conversion has succeeded; messages name this one.
	const char *final_path = nullptr;
	bool f77 = false;
	bool fixed_form = false; // convert a file named as free form all the same
	// The open folders of -I, looked in for included files after the
	// input's own.
	const int *include_dirs = nullptr;
	int n_include_dirs = 0;
};

// Whether the name of the file at path ends in .f90, .f95, .f03 or .f08, in
// any case: every compiler reads such a file as free form.
bool free_form_name(const char *path);

// The signals that stop a run, and after which its output is removed:
// SIGTERM, SIGINT, SIGHUP, SIGPIPE.
sigset_t stopping_signals();

// Makes handler catch each stopping signal, the others held while it runs;
// a signal that whoever started the run ignores (nohup, a background job
// of a shell) stays ignored.
void catch_stopping_signals(void (*handler)(int));

// Converts the file, says what there is to say and writes the messages out.
// A run that fails, or that a stopping signal ends, leaves no output file
// behind (only a regular file it opened is removed). Returns the exit
// status: 0, or 1 when the run failed or its messages could not be written.
int convert_file(const FileJob &job);

} // namespace looplab
