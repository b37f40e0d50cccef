// Which statement lines --f77 reads, in both its passes: a labelled line,
// a DO, END DO, EXIT, CYCLE, routine start, IF that may hold EXIT or
// CYCLE, a construct name, several statements, or a statement that goes
// on and may complete a keyword there. Every other line is one that
// neither pass acts on.
#pragma once

namespace looplab {

// Whether the statement line of raw characters at p, whose first
// significant position is i, may be one the survey (and pass 2 of --f77)
// reads; may_go_on: whether a continuation line may follow; separator:
// whether the line holds a ":" or ";", -1 when not known. end: where the
// bytes at hand end, for a look at the lines behind. constructs: whether
// the statements of IF and SELECT CASE constructs count (while a named
// one is open, for pass 2).
bool survey_candidate(const char *p, int raw, const char *end, int i, bool may_go_on, int separator,
                      bool constructs);

} // namespace looplab
