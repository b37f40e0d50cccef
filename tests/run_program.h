// Runs the built looplab as a user does and collects what it did.
#pragma once

#include <string>
#include <vector>

struct Outcome {
	int status = -1;    // exit status
	std::string said;   // standard output
	std::string errors; // standard error
	std::string output; // the output file's bytes
	bool output_exists = false;
	long max_rss_kb = 0; // peak resident memory of the run
};

// A fresh folder for one test's files, removed at exit.
std::string scratch_dir();

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

// Runs looplab with args; stdin_path, when given, is its standard input.
// output_path is the file whose bytes are collected afterwards.
Outcome run_looplab(const std::vector<std::string> &args, const std::string &output_path,
                    const std::string &stdin_path = "/dev/null");

// Converts input through a file pair in a scratch folder.
Outcome convert(const std::string &input);
