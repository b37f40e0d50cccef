// Conversion cases of the default mode, in tables (case_table.h): input
// bytes, expected output bytes, expected standard output and exit status,
// compared byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_table.h"

using namespace std::string_literals;

namespace {

// The count is unsigned, so a caller that works it out by subtraction has to keep the result from
// passing below zero, where it would wrap to a huge number. The rows below use it chiefly to put
// the next character in an exact column: a text of 12 characters and 60 blanks puts what follows
// in column 73.
std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// A statement line of exactly width characters before its newline.
std::string line_of(const std::string &start, std::size_t width, char fill = 'N')
{
	// The newline comes on top of width, so the string holds width + 1 characters: a start of 16
	// characters with width 72 gets 56 fill characters and ends at index 72 with the newline. The
	// start must not be longer than width, since the unsigned difference would wrap and the string
	// could not be built.
	return start + repeat(fill, width - start.size()) + "\n";
}

} // namespace

// Column 1 alone decides whether a line is a comment line or a preprocessor line here, and such
// lines keep their braces. The rows pair each such line with a near miss: a star in column 2, a
// "#" in column 2 or a "!" in column 6 leaves an ordinary line, whose remark is cut.
TEST(Driver, CommentLines)
{
	// A row that gives three strings also demands empty standard output and status 0, the defaults
	// of Case. Rows whose input ends in a newline are run again in memory with comment lines
	// behind them; the empty input and the rows without a final newline go through the built
	// program alone. In " * x {y" the brace happens to stand in column 6, hence the message that "
	// #x {y", with its brace in column 5, does not bring.
	check({
	    {"empty input", "", ""},
	    {"star becomes C", "*  note\n", "C  note\n"},
	    {"lower-case c stays", "c  note\n", "c  note\n"},
	    {"comment keeps its brace", "C {x\n", "C {x\n"},
	    {"only column 1 decides", " * x {y\n", " * x \n", "Remark in column 6 cut at line 1\n"},
	    {"a DO in a comment is left alone", "C     DO I = 1, N\n", "C     DO I = 1, N\n"},
	    {"an END DO in a star comment is left alone", "*     END DO\n", "C     END DO\n"},
	    {"comment without newline", "C {x", "C {x"},
	    {"star comment CR LF", "*c\r\n", "Cc\r\n"},
	    {"bang comment in column 1", "!     a bang comment { braces\n",
	     "!     a bang comment { braces\n"},
	    {"bang comment indented", "   ! x {y\n", "   ! x {y\n"},
	    {"bang comment after a TAB", "\t! x {y\n", "\t! x {y\n"},
	    {"bang comment in column 7", "      ! DO I = 1, N {y\n", "      ! DO I = 1, N {y\n"},
	    {"bang in column 6 marks a continuation", "     !X = 1 {y\n", "     !X = 1 \n"},
	    {"preprocessor line", "#define X {\n", "#define X {\n"},
	    {"preprocessor line with a colon", "#if defined(A) && B:C {\n",
	     "#if defined(A) && B:C {\n"},
	    {"a hash elsewhere is text", " #x {y\n", " #x \n"},
	});
}

// In a constant of the form nH the n characters behind the H are text, whatever they are, so a
// brace, a quote or a "!" among them has no effect. The hard part is telling a count from other
// digits before an H: 2*4H in a DATA list holds a count, while REAL*8 H and the name A2H hold
// none.
TEST(Driver, HollerithConstants)
{
	// With blanks in the count, "1 0H" is ten characters: five braces, a blank and four braces
	// make up the text, so the brace behind the next blank is the one that cuts. In 9H{x the text
	// runs to the line end and nothing is cut. A zero count makes no constant, so the first brace
	// behind 0H begins the remark and the closing parenthesis goes with it.
	check({
	    {"assigned", "      X = 5H{SET}\n", "      X = 5H{SET}\n"},
	    {"in a FORMAT", "   10 FORMAT(5H{SET}) { r\n", "   10 FORMAT(5H{SET}) \n"},
	    {"in DATA", "      DATA A /4H{AB}/\n", "      DATA A /4H{AB}/\n"},
	    {"as an argument", "      CALL F(2H{})\n", "      CALL F(2H{})\n"},
	    {"after a repeat count", "      DATA A, B /2*4H{AB}/ { r\n",
	     "      DATA A, B /2*4H{AB}/ \n"},
	    {"after an operator", "      IF (X .EQ. 2H{}) Y = 1\n",
	     "      IF (X .EQ. 2H{}) Y = 1\n"},
	    {"blanks in the count", "      X = 1 0H{{{{{ {{{{ { r\n", "      X = 1 0H{{{{{ {{{{ \n"},
	    {"lower-case h", "      CALL F(3h{x}) {r\n", "      CALL F(3h{x}) \n"},
	    {"quote inside", "      CALL F(3H'{') { r\n", "      CALL F(3H'{') \n"},
	    {"bang inside", "      CALL F(2H!{) { r\n", "      CALL F(2H!{) \n"},
	    {"ends at the line end", "      CALL F(9H{x\n", "      CALL F(9H{x\n"},
	    {"a length, not a count", "      REAL*8 H { r\n", "      REAL*8 H \n"},
	    {"a name with digits", "      X = A2H { r\n", "      X = A2H \n"},
	    {"a zero count", "      X = (0H{) { r\n", "      X = (0H\n"},
	});
}

// The cut drops the text from the first "{" outside a constant up to the line end and keeps the
// blanks before it and the line end itself. What is open at that brace depends on the lines before
// it too, so many rows carry a constant over from one line to the next and place the brace on the
// second.
TEST(Driver, BraceCut)
{
	// Column 72 settles several rows. Fifteen characters and 57 blanks put the stray quote in
	// column 73, where it opens nothing. Ten characters and 58 blanks put 5Hab in columns 69 to
	// 72, so three characters are still owed and the next line's c{d supplies them. With 5Hab near
	// the line's start, the blanks up to column 72 use up the count, and the brace on the next
	// line cuts. Where a cut falls on a last line without a newline, one is added; an uncut last
	// line stays without.
	check({
	    {"remark cut", "      X = 1 { set x\n", "      X = 1 \n"},
	    {"brace first", "{abc\n", "\n"},
	    {"newline only", "\n", "\n"},
	    {"blanks and tabs only", " \t  \t\n", " \t  \t\n"},
	    {"last line without newline", "      X = 1", "      X = 1"},
	    {"remark on the last line gets a newline", "      X = 1 {c", "      X = 1 \n"},
	    {"CR LF kept by the cut", "      X = 1 { r\r\n", "      X = 1 \r\n"},
	    {"lone CR is text", "      X = 1\r { r\n", "      X = 1\r \n"},
	    {"brace in apostrophes", "      WRITE(*,*) '{'\n", "      WRITE(*,*) '{'\n"},
	    {"brace in quotes, then remark", "      WRITE(*,*) \"{x}\" { remark\n",
	     "      WRITE(*,*) \"{x}\" \n"},
	    {"doubled apostrophe", "      C = 'it''s {' { r\n", "      C = 'it''s {' \n"},
	    {"apostrophe inside quotes", "      C = \"it's {\" { r\n", "      C = \"it's {\" \n"},
	    {"bang inside a constant", "      C = '!{' { r\n", "      C = '!{' \n"},
	    {"brace behind a bang", "      X = 1 ! note {cut\n", "      X = 1 ! note \n"},
	    {"quote behind a bang", "      X = 1 ! it's {cut\n", "      X = 1 ! it's \n"},
	    {"unclosed constant", "      C = 'abc {\n", "      C = 'abc {\n"},
	    {"a constant continued onto the next line",
	     "      C = 'abc\n     &de{f\n     &gh' { r\n      X = 1 { r\n",
	     "      C = 'abc\n     &de{f\n     &gh' \n      X = 1 \n"},
	    {"a constant continued past a comment line, on TAB-format lines",
	     "\tC = 'abc\nC note\n\t1d{e' {r\n", "\tC = 'abc\nC note\n\t1d{e' \n"},
	    {"a constant closed on its line leaves the next line's remark",
	     "      C = 'abc'\n     &//'d' {r\n", "      C = 'abc'\n     &//'d' \n"},
	    {"a quote past column 72 opens nothing",
	     "      C = 'abc'" + repeat(' ', 57) + "'\n     &//'d' {r\n",
	     "      C = 'abc'" + repeat(' ', 57) + "'\n     &//'d' \n"},
	    {"a Hollerith constant continued onto the next line",
	     "      X = " + repeat(' ', 58) + "5Hab\n     &c{d {r\n",
	     "      X = " + repeat(' ', 58) + "5Hab\n     &c{d \n"},
	    {"a Hollerith constant that the blanks up to column 72 end",
	     "      X = 5Hab\n     &{r\n", "      X = 5Hab\n     &\n"},
	    {"a continued constant, a zero byte behind the brace",
	     "      C = 'abc\n     &de{f\0x\n      X = 1\n"s, "      C = 'abc\n     &de{f      X = 1\n"},
	    {"a quote as the continuation mark begins no constant",
	     "      S = 'A' //\n     ''{B'\n", "      S = 'A' //\n     ''{B'\n"},
	    {"a bang as the continuation mark begins no comment",
	     "      S = 'A' //\n     !'{B'\n      T = 1 ! x {r\n",
	     "      S = 'A' //\n     !'{B'\n      T = 1 ! x \n"},
	    {"an H as the continuation mark begins no constant",
	     "      S = 2\n     H'{B' {r\n", "      S = 2\n     H'{B' \n"},
	    {"a continued constant in a line longer than a piece",
	     "      C = 'abc\n     &de{f" + repeat('g', 140) + "'{r\n      X = 1\n",
	     "      C = 'abc\n     &de{f" + repeat('g', 140) + "'\n      X = 1\n"},
	});
}

// A "{" in column 6 marks a continuation line to a compiler: the remark
// rule cuts the line there all the same, and says so, whatever becomes of
// the line.
TEST(Driver, BraceInColumnSix)
{
	const std::string p139 = "      X = " + repeat('A', 129);
	// Messages have to come in line order, mixed with those of the loop conversion, as the row
	// with two unmatched END DOs shows. A line turned into a comment line keeps its brace in the
	// output and is still reported. The rows at the end bring no message: a TAB ahead of the
	// brace, a comment line, a remark already begun, or a constant opened on this line or the one
	// before, takes away its meaning as a mark in column 6.
	check({
	    {"a continuation mark", "      N = N + I\n     {      * 10\n",
	     "      N = N + I\n     \n", "Remark in column 6 cut at line 2\n"},
	    {"CR LF", "      N = N + I\r\n     {      * 10\r\n", "      N = N + I\r\n     \r\n",
	     "Remark in column 6 cut at line 2\n"},
	    {"behind a label", "   10{ab\n", "   10\n", "Remark in column 6 cut at line 1\n"},
	    {"one message a line", "     {a\n     {b { c\n", "     \n     \n",
	     "Remark in column 6 cut at line 1\nRemark in column 6 cut at line 2\n"},
	    {"the last line, with no line end", "      X = 1\n     {a", "      X = 1\n     \n",
	     "Remark in column 6 cut at line 2\n"},
	    {"a zero byte behind it", "      X = 1\n     {a\0b\n      Y = 2\n"s,
	     "      X = 1\n     \n      Y = 2\n", "Remark in column 6 cut at line 2\n"},
	    {"a line longer than a piece", "     {" + repeat('r', 200) + "\n      Y = 2\n",
	     "     \n      Y = 2\n", "Remark in column 6 cut at line 1\n"},
	    {"behind a line longer than a piece", p139 + "B\n     {r\n", p139 + "B\n     \n",
	     "Remark in column 6 cut at line 2\n"},
	    {"the continuation line of a DO", "      DO I = 1,\n     {   N\n      END DO\n",
	     "      DO 1 I = 1,\n     \n    1 CONTINUE\n", "Remark in column 6 cut at line 2\n"},
	    {"the continuation line of an END DO, made a comment line",
	     "      DO I=1,2\n      END DO\n     { note\n      X = 1\n",
	     "      DO 1 I=1,2\n    1 CONTINUE\nC    { note\n      X = 1\n",
	     "Remark in column 6 cut at line 3\n"},
	    {"in order with the other messages", "      END DO\n     {a\n      END DO\n",
	     "      CONTINUE\nC    {a\n      CONTINUE\n",
	     "Unmatched END DO at line 1\nRemark in column 6 cut at line 2\n"
	     "Unmatched END DO at line 3\n"},
	    // No column 6 in that sense, or no cut there.
	    {"a TAB in columns 1 to 5", "    \t{ab\n\t{cd\n", "    \t\n\t\n"},
	    {"comment lines", "C    {x\nc    {x\n*    {y\n    !{z\n#    {w\n",
	     "C    {x\nc    {x\nC    {y\n    !{z\n#    {w\n"},
	    {"a remark begun before it", "   { {c\n", "   \n"},
	    {"a quote before it", "  '  {b\n", "  '  {b\n"},
	    {"in a constant left open", "      C = 'abc\n     {de' x\n",
	     "      C = 'abc\n     {de' x\n"},
	    {"a brace in column 7", "      X = 1\n     +{a\n", "      X = 1\n     +\n"},
	});
}

// Rows are built so that what matters falls exactly at the end of a piece or just behind it. State
// has to survive that border: an open constant, a Hollerith count, a remark being dropped, or the
// knowledge that the line is a comment line, which keeps a DO or a star in its later part from
// being read as the start of a line.
TEST(Driver, LongLines)
{
	// A line longer than a piece is one line: its first piece decides what
	// it is, and its remark runs to its end.
	std::string p139 = "      X = " + repeat('A', 129);
	// Thirteen characters, the last of them the brace, and 126 letters make 139. The remark
	// therefore begins in the first piece and fills it, and anything appended in a row belongs to
	// the same remark, even a second brace.
	std::string brace139 = "      X = 1 {" + repeat('r', 126);
	// Both lengths are asserted and not merely expected: with a length off by one, the rows below
	// would still run but would no longer put their bytes on the border they are meant for, so the
	// test stops here instead.
	ASSERT_EQ(p139.size(), 139u);
	ASSERT_EQ(brace139.size(), 139u);
	// Some borders worked out: 136 characters and "(1H" end the first piece at the H, so the quote
	// it covers is the first byte of the second. "B {x" and 134 letters behind the 139 make 277,
	// so the CR is byte 278, the last of the second piece, and its LF begins the third. In the END
	// DO rows, END and 63 blanks reach column 72, and "    1 CONTINUE" takes 58 blanks to reach
	// it, so the X's begin in column 73 before and after.
	check({
	    {"long line unchanged", p139 + "BBBB\n", p139 + "BBBB\n"},
	    {"a star past a piece is text", p139 + "*B\n", p139 + "*B\n"},
	    {"139 and a newline with a remark", brace139 + "\n", "      X = 1 \n"},
	    {"138 and a newline with a remark", brace139.substr(0, 138) + "\n", "      X = 1 \n"},
	    {"the remark runs to the line end", brace139 + "Y {z\nC x\n", "      X = 1 \nC x\n"},
	    {"a remark in the second piece", p139 + "B { r\n      Y = 2\n", p139 + "B \n      Y = 2\n"},
	    {"a constant open across pieces", "      X = '" + repeat('A', 128) + "{' { r\n",
	     "      X = '" + repeat('A', 128) + "{' \n"},
	    {"a long comment line keeps its braces", "C" + brace139 + "{\n", "C" + brace139 + "{\n"},
	    {"a long star comment", "*" + brace139 + "*{\n", "C" + brace139 + "*{\n"},
	    {"a DO in a long comment line is text",
	     "C" + repeat(' ', 139) + "      DO I = 1, N\n      END DO\n",
	     "C" + repeat(' ', 139) + "      DO I = 1, N\n      CONTINUE\n",
	     "Unmatched END DO at line 2\n"},
	    {"a zero in a long line ends it", p139 + "B\0C\n      Y\n"s, p139 + "B      Y\n"},
	    {"a remark in the second piece before a zero, CR LF", p139 + "B {x\0y\r\n"s,
	     p139 + "B \n"},
	    {"a remark in the second piece, CR LF", p139 + "B {x\r\n", p139 + "B \r\n"},
	    {"a remark in the second piece, CR LF in the third",
	     p139 + "B {x" + repeat('y', 134) + "\r\n", p139 + "B \r\n"},
	    {"a remark in the last piece, no newline", p139 + "B {x", p139 + "B \n"},
	    {"an END DO longer than a piece, DO on a continuation line",
	     "      DO I=1,N\n      END" + repeat(' ', 63) + repeat('X', 80) + "\n     &DO\nC after\n",
	     "      DO 1 I=1,N\n    1 CONTINUE" + repeat(' ', 58) + repeat('X', 80) +
	         "\nC    &DO\nC after\n"},
	    {"an END DO longer than a piece, a zero in its rest",
	     "      DO I=1,N\n      END" + repeat(' ', 63) + repeat('X', 80) + "\0x\n     &DO\nC after\n"s,
	     "      DO 1 I=1,N\n    1 CONTINUE" + repeat(' ', 58) + repeat('X', 80) +
	         "C    &DO\nC after\n"},
	    {"a Hollerith count in the first piece, its text in the second",
	     "      X = " + repeat('A', 126) + "(1H\" {r\n", "      X = " + repeat('A', 126) + "(1H\" \n"},
	});
}

// A zero byte ends what is written of its line, and the rest of the input line goes with it, its
// newline included, so the next line's text joins on directly. The expected outputs such as "C abC
// x" show this on purpose. A high byte is an ordinary significant character: in front of DO it
// makes the statement something else.
TEST(Driver, ZeroAndHighBytes)
{
	// Inputs with a zero byte need the s suffix, since a plain literal turned into a string would
	// stop at the zero. The character behind \0 must not be an octal digit, which would become
	// part of the escape. For the same kind of reason the literal is split behind \xe9: the D that
	// follows is a hexadecimal digit. When a zero hides the brace no remark is cut, so no newline
	// is added either.
	check({
	    {"zero ends a statement line", "      X = 1\0junk\n      Y = 2\n"s,
	     "      X = 1      Y = 2\n"},
	    {"zero ends a comment line", "C ab\0cd\nC x\n"s, "C abC x\n"},
	    {"star comment with zero", "*ab\0cd\n"s, "Cab"},
	    {"zero first writes nothing", "\0abc\n      X\n"s, "      X\n"},
	    {"zero hides a brace", "      X = 1\0{\n"s, "      X = 1"},
	    {"zero in an END DO continued past a comment line",
	     "      DO I=1,N\n      END DO\0x\n*\n     &\n      X = 1\n"s,
	     "      DO 1 I=1,N\n    1 CONTINUEC\nC    &\n      X = 1\n"},
	    {"zero behind ENDDO in column 1, a comment line behind", "ENDDO\0\n*\n     c\n"s,
	     "      CONTINUEC\nC    c\n", "Unmatched END DO at line 1\n"},
	    {"high byte is significant",
	     "\xe9"
	     "DO I = 1, N\n",
	     "\xe9"
	     "DO I = 1, N\n"},
	    {"no-break space is no blank", "\xa0     DO I = 1, N\n", "\xa0     DO I = 1, N\n"},
	});
}

// A new label is the lowest number that no label field of the input uses, wherever it stands:
// further down, or in another routine. The label fields must therefore be known before the first
// DO is written. Each row puts one way of writing a label, or something that only looks like one,
// beside a loop and reads the result off the number the loop gets.
TEST(Labels, ChosenAroundThoseInUse)
{
	// One loop without a label; with nothing else in the input it would be given 1, so another
	// number in the output shows that 1 was held to be taken.
	const std::string loop = "      DO I = 1, N\n      END DO\n";
	// With 1, 2 and 4 in use the first loop gets 3 and the second skips to 5. "+1" and a TAB
	// before the digit count as label 1, so the loop gets 2; "-1", a 1 in column 6, a 1 in a
	// comment line and a 1 in the statement field do not, so it gets 1. In the row with two
	// routines, label 1 stands in A and the loop in B still avoids it.
	check({
	    {"1 and 2 in use", "    1 CONTINUE\n    2 CONTINUE\n" + loop,
	     "    1 CONTINUE\n    2 CONTINUE\n      DO 3 I = 1, N\n    3 CONTINUE\n"},
	    {"a label further down counts", loop + "    1 CONTINUE\n",
	     "      DO 2 I = 1, N\n    2 CONTINUE\n    1 CONTINUE\n"},
	    {"1, 2 and 4 in use", "    1 X\n    2 X\n    4 X\n" + loop + loop,
	     "    1 X\n    2 X\n    4 X\n      DO 3 I = 1, N\n    3 CONTINUE\n"
	     "      DO 5 I = 1, N\n    5 CONTINUE\n"},
	    {"leading zeros", "00001 X\n" + loop, "00001 X\n      DO 2 I = 1, N\n    2 CONTINUE\n"},
	    {"plus sign", " +1   X\n" + loop, " +1   X\n      DO 2 I = 1, N\n    2 CONTINUE\n"},
	    {"minus sign", "  -1  X\n" + loop, "  -1  X\n      DO 1 I = 1, N\n    1 CONTINUE\n"},
	    {"tab before the digits", "\t1 X\n" + loop,
	     "\t1 X\n      DO 2 I = 1, N\n    2 CONTINUE\n"},
	    {"two-character line", "1\n" + loop, "1\n      DO 2 I = 1, N\n    2 CONTINUE\n"},
	    {"continuation mark", "     1X = 2\n" + loop,
	     "     1X = 2\n      DO 1 I = 1, N\n    1 CONTINUE\n"},
	    {"comment line", "C   1\n" + loop, "C   1\n      DO 1 I = 1, N\n    1 CONTINUE\n"},
	    {"number outside the field", "      X = 1\n" + loop,
	     "      X = 1\n      DO 1 I = 1, N\n    1 CONTINUE\n"},
	    {"labelled loop before", "      DO 1 I = 1, N\n    1 CONTINUE\n" + loop,
	     "      DO 1 I = 1, N\n    1 CONTINUE\n      DO 2 I = 1, N\n    2 CONTINUE\n"},
	    {"used in another routine",
	     "      SUBROUTINE A\n    1 X\n      END\n"
	     "      SUBROUTINE B\n" +
	         loop + "      END\n",
	     "      SUBROUTINE A\n    1 X\n      END\n      SUBROUTINE B\n"
	     "      DO 2 I = 1, N\n    2 CONTINUE\n      END\n"},
	});
}

namespace {

// Label fields of "%5d X" lines for from to to.
std::string labels_taken(int from, int to)
{
	// Both ends are included, and from above to gives an empty string. The width of five puts the
	// number in columns 1 to 5, right-justified: " 9999 X", then "10000 X".
	std::string all;
	for (int n = from; n <= to; n++) {
		// A number of up to five digits gives eight characters with the newline, nine with the
		// closing zero, so 16 bytes are enough.
		char line[16];
		std::snprintf(line, sizeof line, "%5d X\n", n);
		all += line;
	}
	// Each line being eight bytes, the range 1 to 9999 comes to 79,992 bytes and 10000 to 99999 to
	// 720,000. A failing row is therefore shown by got_and_want only from the line where the two
	// outputs part.
	return all;
}

} // namespace

// Once 1 to 9999 are taken, five digits follow, up to 99999; then a loop
// stays as it stands, its END DO too.
TEST(Labels, Exhausted)
{
	// Together the two strings use up the numbers 1 to 99999. Rows that need just one number left
	// build their own range up to 99998 instead.
	const std::string four = labels_taken(1, 9999), five = labels_taken(10000, 99999);
	// Two loops one after the other, so that a row can show the first one getting the last number
	// and the second one getting none.
	const std::string loops =
	    "      DO I = 1, N\n      END DO\n      DO J = 1, N\n      END DO\n";
	// The same two loops as they come out when 1 to 9999 are taken. Five digits fill the label
	// field, so the number begins in column 1 and the CONTINUE still stands in column 7.
	const std::string five_digits = "      DO 10000 I = 1, N\n10000 CONTINUE\n"
	                                "      DO 10001 J = 1, N\n10001 CONTINUE\n";
	// With 10000 and 10002 in use as well, the loops get 10001 and 10003. When the numbers run
	// out, each loop left without one brings its own message, hence two in the nested row, and a
	// loop that stays keeps its END DO, so the END DOs must still be paired with the right DOs. In
	// the row with semicolons the END DO began in column 22, and so does the CONTINUE that
	// replaces it.
	check({
	    {"five digits once four are taken", four + loops, four + five_digits},
	    {"a five-digit label in use is avoided", four + "10000 X\n10002 X\n" + loops,
	     four + "10000 X\n10002 X\n      DO 10001 I = 1, N\n10001 CONTINUE\n"
	            "      DO 10003 J = 1, N\n10003 CONTINUE\n"},
	    {"five digits in every form",
	     four + "      DO WHILE (K .GT. 0)\n   20 END DO\n      DOI=1,N\n      ENDDO\n"
	            "      DO J=1,N; K=J; END DO\n",
	     four + "      DO 10000 WHILE (K .GT. 0)\n   20 CONTINUE\n10000 CONTINUE\n"
	            "      DO 10001 I=1,N\n10001 CONTINUE\n      DO 10002 J=1,N; K=J\n"
	            "10002                CONTINUE\n"},
	    {"the last number", four + labels_taken(10000, 99998) + loops,
	     four + labels_taken(10000, 99998) +
	         "      DO 99999 I = 1, N\n99999 CONTINUE\n      DO J = 1, N\n      END DO\n",
	     "Insufficient label numbers.\n"},
	    {"no number left, loops inside and around",
	     four + five + "      DO I = 1, N\n      DO J = 1, N\n      END DO\n      END DO\n",
	     four + five + "      DO I = 1, N\n      DO J = 1, N\n      END DO\n      END DO\n",
	     "Insufficient label numbers.\nInsufficient label numbers.\n"},
	    {"a routine starts again from the lowest free number",
	     four + loops + "      SUBROUTINE S\n" + loops,
	     four + five_digits + "      SUBROUTINE S\n" + five_digits},
	});
}

// Labels are handed out in the order of the DOs, while an END DO takes the label of the innermost
// loop still open. In the nested row the loops get 1 and 2 and the CONTINUEs come out as 2, then
// 1. Everything else on the line, letter case, blanks and line end included, stays as it was
// written.
TEST(Loops, Conversion)
{
	// CONTINUE begins in the column where END DO began: indented to column 9, it comes out as the
	// label, three blanks and CONTINUE. A TAB at the start of an END DO line gives way to the
	// label field. In the last row the quotes stand behind a "!", where they open no constant, so
	// the brace between them cuts the line. An input without a final newline gives an output
	// without one when its last line is an END DO with no label.
	check({
	    {"one loop", "      DO I = 1, N\n      END DO\n",
	     "      DO 1 I = 1, N\n    1 CONTINUE\n"},
	    {"next loop gets 2",
	     "      DO I = 1, N\n      END DO\n      DO J = 1, N\n      END DO\n",
	     "      DO 1 I = 1, N\n    1 CONTINUE\n      DO 2 J = 1, N\n    2 CONTINUE\n"},
	    {"nested", "      DO I = 1, N\n      DO J = 1, N\n      END DO\n      END DO\n",
	     "      DO 1 I = 1, N\n      DO 2 J = 1, N\n    2 CONTINUE\n    1 CONTINUE\n"},
	    {"lower case", "      do i = 1, n\n      enddo\n",
	     "      do 1 i = 1, n\n    1 CONTINUE\n"},
	    {"mixed case", "      Do i = 1, n\n      EndDo\n",
	     "      Do 1 i = 1, n\n    1 CONTINUE\n"},
	    {"indented END DO", "      DO I = 1, N\n        END DO\n",
	     "      DO 1 I = 1, N\n    1   CONTINUE\n"},
	    {"TAB format", "\tDO I=1,5\n\tEND DO\n", "\tDO 1 I=1,5\n    1 CONTINUE\n"},
	    {"remarks", "      DO I = 1, N { all i\n      END DO { loop over i\n",
	     "      DO 1 I = 1, N \n    1 CONTINUE \n"},
	    {"CR LF", "      DO I=1,2\r\n      END DO\r\n",
	     "      DO 1 I=1,2\r\n    1 CONTINUE\r\n"},
	    {"DO WHILE", "      DO WHILE (K .GT. 0)\n      END DO\n",
	     "      DO 1 WHILE (K .GT. 0)\n    1 CONTINUE\n"},
	    {"END DO with a TAB", "      DO I=1,2\n      END\tDO\n",
	     "      DO 1 I=1,2\n    1 CONTINUE\n"},
	    {"END DO with two blanks", "      DO I=1,2\n      END  DO\n",
	     "      DO 1 I=1,2\n    1 CONTINUE\n"},
	    {"no newline at the end", "      DO I=1,2\n      END DO",
	     "      DO 1 I=1,2\n    1 CONTINUE"},
	    {"brace in a constant on a DO", "      DO I = 1, N ! '{'\n      END DO\n",
	     "      DO 1 I = 1, N ! '\n    1 CONTINUE\n"},
	});
}

// Blanks mean nothing outside constants, so "DO 10 I = 1.5" assigns to DO10I, and what makes a
// loop of "DO 10 I = 1, 5" is the comma behind the "=" that no parenthesis or constant encloses.
// The rows are statements that begin like a DO, END DO, SUBROUTINE or FUNCTION statement and are
// something else once read to their end, continuation lines included.
TEST(Loops, OnlyRealDoStatements)
{
	// The loop around the statement under test makes a wrong reading visible: a line taken for a
	// DO would claim the END DO and leave this loop open, and one taken for an END DO would close
	// it too early.
	const std::string open = "      DO I=1,N\n", head = "      DO 1 I=1,N\n";
	const std::string end = "      END DO\n", tail = "    1 CONTINUE\n";
	// Builds the input of a row: the given line between a DO and its END DO. The line has to bring
	// its own newline.
	auto inside = [&](const std::string &line) { return open + line + end; };
	// The matching output: the outer loop converted with label 1 and the line between unchanged.
	// It fits only inputs in which label 1 is free, and a line that is itself no loop.
	auto kept = [&](const std::string &line) { return head + line + tail; };
	// FUNCTIONAL = 1 and SUBROUTINES(1) = 0 must not restart the numbers, so the loop behind gets
	// 2, while SUB ROUTINE S(A, B) does restart them and the loop behind gets 1. In "     &5
	// I=1,3" the 5 stands in column 7 and is the label of the DO, so the loop stays; in "     5
	// I=1,3" it stands in column 6 and only marks the continuation, so the loop is converted.
	check({
	    {"assignment to DO", inside("      DO = HK*THETA\n"), kept("      DO = HK*THETA\n")},
	    {"assignment to DOI", inside("      DO I = 1.5\n"), kept("      DO I = 1.5\n")},
	    {"assignment to DO10I", inside("      DO 10 I = 1.5\n"), kept("      DO 10 I = 1.5\n")},
	    {"comma inside parentheses", inside("      DO 10 I = F(1,2)\n"),
	     kept("      DO 10 I = F(1,2)\n")},
	    {"comma inside a constant", inside("      DO I = 'A,B'\n"), kept("      DO I = 'A,B'\n")},
	    {"assignment to an array DOWHILE", inside("      DOWHILE(I) = 2\n"),
	     kept("      DOWHILE(I) = 2\n")},
	    {"DOUBLE PRECISION", inside("      DOUBLE PRECISION X(2), Y\n"),
	     kept("      DOUBLE PRECISION X(2), Y\n")},
	    {"assignment to ENDDO", inside("      ENDDO = 1\n"), kept("      ENDDO = 1\n")},
	    {"no variable before the =", inside("      DO+10, J=1,N\n"), kept("      DO+10, J=1,N\n")},
	    {"a high byte in the variable", inside("      DO I\xff = 1, 4\n"),
	     kept("      DO I\xff = 1, 4\n")},
	    {"a label and a high byte in the variable", inside("      DO 10 I\xff = 1, 4\n"),
	     kept("      DO 10 I\xff = 1, 4\n")},
	    {"FUNCTIONAL = 1 goes on counting",
	     "      DO I=1,N\n      END DO\n      FUNCTIONAL = 1\n      DO I=1,N\n      END DO\n",
	     "      DO 1 I=1,N\n    1 CONTINUE\n      FUNCTIONAL = 1\n      DO 2 I=1,N\n"
	     "    2 CONTINUE\n"},
	    {"SUBROUTINES(1) = 0 goes on counting",
	     "      DO I=1,N\n      END DO\n      SUBROUTINES(1) = 0\n      DO I=1,N\n      END DO\n",
	     "      DO 1 I=1,N\n    1 CONTINUE\n      SUBROUTINES(1) = 0\n      DO 2 I=1,N\n"
	     "    2 CONTINUE\n"},
	    {"a routine with blanks in its keyword",
	     "      DO I=1,N\n      END DO\n      SUB ROUTINE S(A, B)\n      DO I=1,N\n      END DO\n",
	     "      DO 1 I=1,N\n    1 CONTINUE\n      SUB ROUTINE S(A, B)\n      DO 1 I=1,N\n"
	     "    1 CONTINUE\n"},
	    {"loop control on a continuation line", "      DO I = 1\n     &, 3\n" + end,
	     "      DO 1 I = 1\n     &, 3\n" + tail},
	    {"a comment line among the continuation lines",
	     "      DO I = 1\nC note\n\n     &, 3\n" + end, "      DO 1 I = 1\nC note\n\n     &, 3\n" + tail},
	    {"a classic loop whose label is on the next line",
	     "      DO \n     &5 I=1,3\n    5 CONTINUE\n", "      DO \n     &5 I=1,3\n    5 CONTINUE\n"},
	    {"a block loop whose variable is on the next line", "      DO \n     5 I=1,3\n" + end,
	     "      DO 1 \n     5 I=1,3\n" + tail},
	    // Pass 1 takes the digit of a TAB-format continuation line for a
	    // label, which costs nothing but a number.
	    {"TAB-format continuation", "\tDO I = 1\n\t1, 3\n\tEND DO\n",
	     "\tDO 2 I = 1\n\t1, 3\n    2 CONTINUE\n"},
	});
}

TEST(Loops, EverySpellingOfALoop)
{
	// The END DO and its result when the loop gets label 1. Rows in which 1 is taken, by a label
	// or by the digit behind a TAB, write their CONTINUE out with 2.
	const std::string end = "      END DO\n", tail = "    1 CONTINUE\n";
	// A DO split between its two letters stays, and its END DO with it, so the next loop gets 1.
	// The same holds for a construct name split from its colon: "lp", its remark dropped, and
	// "2:do" make the name LP2. ELSE continued by "X = 1" is the assignment ELSEX = 1 and must not
	// disturb the loop around it. Label "1 0" is 10, so it ends DO 10, and "0 2" is 2, which
	// leaves 1 free. In the sequence field row, END and 63 blanks reach column 72, so SEQ00170 is
	// no part of the statement.
	check({
	    {"no blank", "      DOI=1,N\n" + end, "      DO 1 I=1,N\n" + tail},
	    {"lower case", "      doi=1,n\n" + end, "      do 1 i=1,n\n" + tail},
	    {"a comma", "      DO, I=1,3\n" + end, "      DO 1 , I=1,3\n" + tail},
	    {"WHILE with no blank", "      DOWHILE(X.GT.0)\n" + end, "      DO 1 WHILE(X.GT.0)\n" + tail},
	    {"blanks inside DO", "      D O I = 1, N\n" + end, "      D O 1 I = 1, N\n" + tail},
	    {"a form feed before DO", "      \fDO I = 1,     N\n" + end,
	     "      \fDO 1 I = 1,     N\n" + tail},
	    {"a labelled loop with no blank", "      DO10I=1,N\n   10 CONTINUE\n",
	     "      DO10I=1,N\n   10 CONTINUE\n"},
	    {"END and DO on two lines", "      DO I=1,N\n      END\n     &DO\n",
	     "      DO 1 I=1,N\n" + tail + "C    &DO\n"},
	    {"END DO over three lines, a comment among them",
	     "      DO I=1,N\n      E\n* c\n     &ND\n     & DO\n      X = 1\n",
	     "      DO 1 I=1,N\n" + tail + "C c\nC    &ND\nC    & DO\n      X = 1\n"},
	    {"END DO split after its first letter, a remark behind it",
	     "      DO I=1,N\n      E{x}\n     &NDDO\n", "      DO 1 I=1,N\n" + tail + "C    &NDDO\n"},
	    {"END on a line that a letter begins", "      DO I=1,N\n   \tEND\n     &DO\n",
	     "      DO 1 I=1,N\n" + tail + "C    &DO\n"},
	    {"DO split after its first letter is kept with its END DO",
	     "      D{x}\n     &O I = 1, 2\n" + end + "      DO J=1,2\n" + end,
	     "      D\n     &O I = 1, 2\n" + end + "      DO 1 J=1,2\n" + tail},
	    {"a construct name split from its colon",
	     "      LP1\n     &: DO I = 1, 3\n      END DO LP1\n      DO J=1,2\n" + end,
	     "      LP1\n     &: DO I = 1, 3\n      END DO LP1\n      DO 1 J=1,2\n" + tail},
	    {"a construct name split from its colon, a remark behind",
	     "      lp{ DO I = 1, 3\n     +2:do L=1,3\n      END DO LP2\n",
	     "      lp\n     +2:do L=1,3\n      END DO LP2\n"},
	    {"a construct name split inside", "\tl\n     &p3:do K=1,3\n      END DO LP3\n",
	     "\tl\n     &p3:do K=1,3\n      END DO LP3\n"},
	    {"a name that begins no keyword goes on into an assignment",
	     "      DO I=1,N\n      ELSE\n     &X = 1\n" + end,
	     "      DO 1 I=1,N\n      ELSE\n     &X = 1\n" + tail},
	    {"a labelled name that goes on ends the loops that name it",
	     "      DO 10 I=1,N\n   10 CONTINUE X\n     &  = 1\n      DO J=1,2\n" + end,
	     "      DO 10 I=1,N\n   10 CONTINUE X\n     &  = 1\n      DO 1 J=1,2\n" + tail},
	    {"END and a sequence field, DO on the next line",
	     "      DO I=1,N\n      END" + repeat(' ', 63) + "SEQ00170\n     1DO\n",
	     "      DO 1 I=1,N\n    1 CONTINUE" + repeat(' ', 58) + "SEQ00170\nC    1DO\n"},
	    {"END DO on TAB-format lines", "\tDO I=1,N\n\tEND\n\t1DO\n",
	     "\tDO 2 I=1,N\n    2 CONTINUE\nC\t1DO\n"},
	    {"a label and a comma right behind it", "      DO 10, I=1,N\n" + end + "   10 CONTINUE\n",
	     "      DO 10, I=1,N\n" + end + "   10 CONTINUE\n"},
	    {"a label, a comma, then a loop inside", "      DO 10, I=1,N\n      DO J=1,N\n" + end +
	     "   10 CONTINUE\n", "      DO 10, I=1,N\n      DO 1 J=1,N\n" + tail + "   10 CONTINUE\n"},
	    {"a label with blanks inside", "      DO 10 I=1,N\n      DO J=1,N\n      END DO\n  1 0 CONTINUE\n",
	     "      DO 10 I=1,N\n      DO 1 J=1,N\n    1 CONTINUE\n  1 0 CONTINUE\n"},
	    {"a label with blanks inside is taken", "  0 2 X = 1\n      DO I=1,N\n" + end,
	     "  0 2 X = 1\n      DO 1 I=1,N\n" + tail},
	    {"a label with blanks inside is taken, 10", "  1 0 X = 1\n    1 Y = 2\n      DO I=1,N\n" + end,
	     "  1 0 X = 1\n    1 Y = 2\n      DO 2 I=1,N\n    2 CONTINUE\n"},
	});
}

// A DO or END DO that follows another statement on its line is moved to a line of its own, because
// an END DO's label needs the label field at the start of a line. The ";" before it is dropped and
// the rest keeps its column. One that begins the line is rewritten in place, and statements behind
// it stay where they are.
TEST(Loops, StatementsBehindASemicolon)
{
	// Two comment lines of 72 characters with a statement between them, 158 bytes with their
	// newlines. None of it changes in the conversion, so it is added to input and output alike.
	const std::string more = "C " + repeat('-', 70) + "\n      X = 1\n" + "C " + repeat('-', 70) + "\n";
	// Columns worked out: in "      K=K+I; END DO" the END DO begins in column 14, so CONTINUE
	// follows the label in column 5 after eight blanks. In "K=1; ENDDO; ENDDO" the keywords begin
	// in columns 12 and 19 and close the inner loop first, so label 2 comes before label 1. A
	// label at the start of the line belongs to the first statement and is not repeated on the new
	// line.
	check({
	    {"END DO behind a ;", "      DO I=1,N\n      K=K+I; END DO\n      X = 1\n",
	     "      DO 1 I=1,N\n      K=K+I\n    1        CONTINUE\n      X = 1\n"},
	    {"DO behind a ;", "      X=1; DO I=1,N\n      END DO\n",
	     "      X=1\n           DO 1 I=1,N\n    1 CONTINUE\n"},
	    {"a DO and its END DO on one line", "      DO I=1,N; K=K+I; END DO\n",
	     "      DO 1 I=1,N; K=K+I\n    1                  CONTINUE\n"},
	    {"statements behind a rewritten one stay with it", "      DO I=1,N\n      END DO; X=1\n",
	     "      DO 1 I=1,N\n    1 CONTINUE; X=1\n"},
	    {"two END DOs", "      DO I=1,N\n      DO J=1,N\n      K=1; ENDDO; ENDDO { r\n",
	     "      DO 1 I=1,N\n      DO 2 J=1,N\n      K=1\n    2      CONTINUE\n    1             "
	     "CONTINUE \n"},
	    {"a ; inside a constant", "      DO I=1,N\n      C = 'A; END DO'\n      END DO\n",
	     "      DO 1 I=1,N\n      C = 'A; END DO'\n    1 CONTINUE\n"},
	    {"a label stays with the first statement", "      DO I=1,N\n   20 K=K+I; END DO\n",
	     "      DO 1 I=1,N\n   20 K=K+I\n    1        CONTINUE\n"},
	    {"CR LF", "      DO I=1,N\r\n      K=K+I; END DO\r\n",
	     "      DO 1 I=1,N\r\n      K=K+I\r\n    1        CONTINUE\r\n"},
	    // Short lines with many bytes behind them are looked at 64 at a time.
	    {"with lines behind", "      K = 0; DO I = 1, 3\n        K = K + I; END DO\n" + more,
	     "      K = 0\n             DO 1 I = 1, 3\n        K = K + I\n    1              CONTINUE\n" +
	         more},
	});
}

// A ";" on a continuation line: the statements behind it are no part of
// the line the statement began on, and where a DO or END DO stands among
// them, each becomes a line of its own, the line it stood on ending at
// the ";". So does a DO or END DO on the continuation line right behind a
// ";" that ends a line. Elsewhere such lines stay as they stand.
TEST(Loops, SemicolonsOnContinuationLines)
{
	// The moved statement keeps its column here too: behind "     1; " the DO began in column 9,
	// so eight blanks come before it. With a TAB standing for columns 1 to 6, the DO behind "1; "
	// comes out in column 10. Where the second half of an END DO is followed by X = 2, that line
	// becomes a comment line, so X = 2 has to get a line of its own or it would be lost. A ";"
	// inside a constant or behind a remark parts nothing.
	check({
	    {"a DO behind a plain line", "      X = 1\n     1; DO I = 1, 3\n        Y = Y + I\n      END DO\n",
	     "      X = 1\n     1\n        DO 1 I = 1, 3\n        Y = Y + I\n    1 CONTINUE\n"},
	    {"a DO behind END IF", "      ENDIF\n     1; DO I = 1,\n     2 3\n      END DO\n",
	     "      ENDIF\n     1\n        DO 1 I = 1,\n     2 3\n    1 CONTINUE\n"},
	    {"an END DO", "      DO I = 1, 3\n        Y = Y +\n     1 I; END DO\n",
	     "      DO 1 I = 1, 3\n        Y = Y +\n     1 I\n    1     CONTINUE\n"},
	    {"a statement behind a continued END DO is kept",
	     "      DO I = 1, 3\n      END\n     1DO; X = 2 { r\n      Y = 3\n",
	     "      DO 1 I = 1, 3\n    1 CONTINUE\nC    1DO\n      X = 2 \n      Y = 3\n"},
	    {"a named DO is seen, and stays", "      X = 1\n     1; N: DO I = 1, 3\n      END DO N\n",
	     "      X = 1\n     1; N: DO I = 1, 3\n      END DO N\n"},
	    {"behind a ; that ends the line", "      DO I = 1, 3\n        Y = Y + I;\n     1END DO\n",
	     "      DO 1 I = 1, 3\n        Y = Y + I\n    1   CONTINUE\n"},
	    {"behind a ; that ends a continuation line",
	     "      DO I = 1, 3\n        Y = Y +\n     1 I;\n     2END DO\n      X = 1\n",
	     "      DO 1 I = 1, 3\n        Y = Y +\n     1 I\n    1 CONTINUE\n      X = 1\n"},
	    {"the input's last line, with no line end", "      DO I = 1, 3\n      X = 1\n     1; END DO",
	     "      DO 1 I = 1, 3\n      X = 1\n     1\n    1   CONTINUE"},
	    // (What a remark cuts off parts nothing, in column 6 too.)
	    {"behind a remark", "      X = 1\n     1 + 2 { r; DO I = 1, 3\n      DO I = 1, 3\n      END DO\n",
	     "      X = 1\n     1 + 2 \n      DO 1 I = 1, 3\n    1 CONTINUE\n"},
	    {"behind a remark in column 6", "      DO I = 1, 3\n      X = 1\n     {; END DO\n      END DO\n",
	     "      DO 1 I = 1, 3\n      X = 1\n     \n    1 CONTINUE\n",
	     "Remark in column 6 cut at line 3\n"},
	    {"no DO or END DO behind", "      X = 1\n     1; Y = 2\n      DO I = 1, 3\n      END DO\n",
	     "      X = 1\n     1; Y = 2\n      DO 1 I = 1, 3\n    1 CONTINUE\n"},
	    {"a ; in a constant the line before opened",
	     "      C = 'A\n     1; DO I = 1, 3'\n      DO I = 1, 3\n      END DO\n",
	     "      C = 'A\n     1; DO I = 1, 3'\n      DO 1 I = 1, 3\n    1 CONTINUE\n"},
	    // (Pass 1 takes the 1 behind the TAB for a label.)
	    {"TAB form", "\tX = 1\n\t1; DO I = 1, 3\n\tEND DO\n",
	     "\tX = 1\n\t1\n         DO 2 I = 1, 3\n    2 CONTINUE\n"},
	});
}

// A labelled line of nothing but its label, and an END DO or DO that
// begins on the continuation line behind: the two are written as one line.
TEST(Loops, BegunOnTheLineBehindItsLabel)
{
	// A loop without its END DO; the rows supply one on the line behind a bare label. The DO is a
	// plain one, so it is converted and gets 1, which leaves 10 as the END DO's own label.
	const std::string loop = "      DO I = 1, 3\n        Y = Y + I\n";
	// The same two lines as they come out when 1 is free. Rows add the CONTINUE that keeps label
	// 10 and the one that ends the loop.
	const std::string converted = "      DO 1 I = 1, 3\n        Y = Y + I\n";
	// The END DO keeps its label and so gives two lines, "10 CONTINUE" and "1 CONTINUE", as in
	// LabelledEndDo below. In the second row END begins in column 9, and so does the CONTINUE
	// joined to the label. A "!" comment between the two is moved to a line before them, in its
	// old column. That happens with a labelled DO as well, although the loop itself stays; without
	// the comment, the label line and the DO are left as two lines.
	check({
	    {"an END DO", loop + "   10\n     1END DO\n      X = 1\n",
	     converted + "   10 CONTINUE\n    1 CONTINUE\n      X = 1\n"},
	    {"an END DO that goes on", loop + "   10\n     1  END\n     2 DO\n",
	     converted + "   10   CONTINUE\n    1 CONTINUE\nC    2 DO\n"},
	    {"an END DO of a loop that stays", "   20 DO I = 1, 3\n   10\n     1END DO\n",
	     "   20 DO I = 1, 3\n   10\n     1END DO\n"},
	    // (A DO with a label of its own stays, as on one line.)
	    {"a DO", "   10\n     1DO I = 1, 3\n      END DO\n",
	     "   10\n     1DO I = 1, 3\n      END DO\n"},
	    {"behind a remark", loop + "   10 { r\n     1END DO\n",
	     converted + "   10 CONTINUE\n    1 CONTINUE\n"},
	    {"behind a comment, which goes before it", loop + "   10   ! c\n     1END DO\n",
	     converted + "        ! c\n   10 CONTINUE\n    1 CONTINUE\n"},
	    {"a DO behind a comment", "   10 ! c\n     1DO I = 1, 3\n      END DO\n",
	     "      ! c\n   10 DO I = 1, 3\n      END DO\n"},
	    // (Where more than the label stands there, the loop is still seen.)
	    {"a construct name", "   10 N\n     1: DO I = 1, 3\n      END DO N\n",
	     "   10 N\n     1: DO I = 1, 3\n      END DO N\n"},
	});
}

// Loops with a label of their own, on the DO or after it, are not converted, and neither are
// statements that merely begin like END DO. These rows also check that nothing is said about them.
TEST(Loops, LeftAlone)
{
	// The DO label with many leading zeros must come out as 10, not overflow or be refused, so
	// that the line labelled 10 ends the loop. A labelled END DO with no loop open stays as it is
	// and brings no message; the one without a label in Unmatched below becomes CONTINUE and is
	// reported.
	check({
	    {"labelled DO", "      DO 10 I = 1, N\n   10 CONTINUE\n",
	     "      DO 10 I = 1, N\n   10 CONTINUE\n"},
	    {"labelled DO, two blanks", "      DO  10 I = 1, N\n   10 CONTINUE\n",
	     "      DO  10 I = 1, N\n   10 CONTINUE\n"},
	    {"long label with zeros",
	     "      DO 000000000000000000000010 I = 1, N\n   10 CONTINUE\n",
	     "      DO 000000000000000000000010 I = 1, N\n   10 CONTINUE\n"},
	    {"DOUBLE", "      DOUBLE PRECISION X\n", "      DOUBLE PRECISION X\n"},
	    {"END IF", "      END IF\n", "      END IF\n"},
	    {"END", "      END\n", "      END\n"},
	    {"an assignment to ENDDOX", "      DO I=1,2\n      ENDDOX = 1\n      END DO\n",
	     "      DO 1 I=1,2\n      ENDDOX = 1\n    1 CONTINUE\n"},
	    {"labelled lines", "   10 DO I = 1, N\n  100 END DO\n",
	     "   10 DO I = 1, N\n  100 END DO\n"},
	    {"labelled END DO with nothing open", "   20 END DO\n", "   20 END DO\n"},
	});
}

// A ":" makes a construct name only behind the name that begins a
// statement; elsewhere (a substring, an array section, a constant) the
// line is what it would be without it.
TEST(Loops, ColonsThatNameNothing)
{
	// The outer loop shows whether the colon misled the reading: if the line between were taken
	// for a named loop, the END DO would go to that loop and stay an END DO.
	const std::string open = "      DO I=1,N\n", end = "      END DO\n";
	// The same loop as it comes out with label 1. In the rows with a construct name, the named
	// loop uses no number, so a plain loop behind it still gets 1.
	const std::string head = "      DO 1 I=1,N\n", tail = "    1 CONTINUE\n";
	// The row with "10 C(J:J)" depends on that line ending DO 10 in spite of its colon. Were the
	// labelled loop still open, the END DO behind it would belong to that loop and the outer one
	// would stay open. In "LP{x}" the remark is dropped before the name is joined to the colon on
	// the next line, so the loop is a named one and stays.
	check({
	    {"a substring", open + "      C(1:2) = 'AB'\n" + end, head + "      C(1:2) = 'AB'\n" + tail},
	    {"in a constant", open + "      WRITE(*,*) 'X: ', X\n" + end,
	     head + "      WRITE(*,*) 'X: ', X\n" + tail},
	    {"in a condition", open + "      IF (C(1:1) .EQ. 'A') X = 1\n" + end,
	     head + "      IF (C(1:1) .EQ. 'A') X = 1\n" + tail},
	    {"a labelled line with a colon ends the labelled loops that name it",
	     open + "      DO 10 J=1,N\n   10 C(J:J) = 'X'\n" + end,
	     head + "      DO 10 J=1,N\n   10 C(J:J) = 'X'\n" + tail},
	    {"a construct name, blanks before its colon", "      OUTER : DO I=1,N\n" + end,
	     "      OUTER : DO I=1,N\n" + end},
	    {"a construct name with a substring behind", "      LP: DO I=1,N\n      C(1:1) = 'A'\n" +
	     end + open + end, "      LP: DO I=1,N\n      C(1:1) = 'A'\n" + end + head + tail},
	    {"a construct name behind a remark", "      LP{x}\n     &: DO I=1,N\n" + end,
	     "      LP\n     &: DO I=1,N\n" + end},
	    {"a colon and a statement behind a ;", open + "      C(1:2) = 'AB'; END DO\n",
	     head + "      C(1:2) = 'AB'\n    1                CONTINUE\n"},
	});
}

// DO 0 names no statement, and compilers refuse it; a label put in front
// of the 0 would make another one of it (DO 1 0 is DO 10). It stays as it
// stands, and so does its END DO, which closes it and no other loop.
TEST(Loops, LabelZero)
{
	const std::string said = "Cannot restructure loop at line 2\n";
	// The loop that stays takes no number, so the one behind it gets 1, and its END DO must be
	// paired with it: in the first row the inner END DO stays and the outer one becomes the
	// CONTINUE of label 1. A line with several statements is not parted either when the loop on it
	// stays. In the last row the label is 10, which only ends in a zero, so no message comes.
	check({
	    {"inside a converted loop",
	     "      DO I = 1, 3\n      DO 0 J = 1, 2\n      X = 1\n      END DO\n      END DO\n",
	     "      DO 1 I = 1, 3\n      DO 0 J = 1, 2\n      X = 1\n"
	     "      END DO\n    1 CONTINUE\n",
	     said},
	    {"zeros", "      X = 1\n      DO 00 I=1,N\n      END DO\n",
	     "      X = 1\n      DO 00 I=1,N\n      END DO\n", said},
	    {"no blanks", "      X = 1\n      DO0I=1,N\n      ENDDO\n",
	     "      X = 1\n      DO0I=1,N\n      ENDDO\n", said},
	    {"a comma behind it", "      X = 1\n      DO 0, I=1,N\n      END DO\n",
	     "      X = 1\n      DO 0, I=1,N\n      END DO\n", said},
	    {"DO 0 WHILE", "      X = 1\n      DO 0 WHILE (X .LT. 2)\n      END DO\n",
	     "      X = 1\n      DO 0 WHILE (X .LT. 2)\n      END DO\n", said},
	    {"with no control", "      X = 1\n      DO 0\n      END DO\n",
	     "      X = 1\n      DO 0\n      END DO\n", said},
	    {"labelled", "      X = 1\n   10 DO 0 I=1,N\n      END DO\n",
	     "      X = 1\n   10 DO 0 I=1,N\n      END DO\n", said},
	    {"the loop behind gets 1",
	     "      X = 1\n      DO 0 I=1,N\n      END DO\n      DO I=1,N\n      END DO\n",
	     "      X = 1\n      DO 0 I=1,N\n      END DO\n      DO 1 I=1,N\n    1 CONTINUE\n",
	     said},
	    {"on a line of several statements", "      X = 1\n      DO 0 I=1,N; X = I; END DO\n",
	     "      X = 1\n      DO 0 I=1,N; X = I; END DO\n", said},
	    {"a label ending in 0 is a label", "      DO 10 I=1,N\n   10 CONTINUE\n",
	     "      DO 10 I=1,N\n   10 CONTINUE\n"},
	});
}

// A SUBROUTINE or FUNCTION statement at the start of a statement sets the numbers back to the
// lowest free one. Each row puts loops on both sides of a line, and the label of the loop behind
// tells how that line was taken: 1 for the start of a routine, 2 for anything else.
TEST(Loops, Routines)
{
	// This loop is repeated within a row, so its result differs only by the number it is given.
	const std::string loop = "      DO I=1,2\n      END DO\n";
	// The loop with label 1: the first of the input, or the first behind the start of a routine.
	const std::string one = "      DO 1 I=1,2\n    1 CONTINUE\n";
	// The loop when counting went on from one before it in the same routine.
	const std::string two = "      DO 2 I=1,2\n    2 CONTINUE\n";
	// The decision can hang on a line further down: SUBROUTINE S(1, continued by "2) = 3" is an
	// assignment to an array element, even with a comment line before the "=", so the loop behind
	// gets 2. INTEGER FUNCTION does not begin with the keyword and does not restart the numbers.
	// In the last row the numbers restart but the open loops are kept: the loop of A is still open
	// behind B's own, so the final END DO closes it, and label 1 appears on two CONTINUEs.
	check({
	    {"B starts from 1 again",
	     "      SUBROUTINE A\n" + loop + loop + "      END\n      SUBROUTINE B\n" + loop,
	     "      SUBROUTINE A\n" + one + two + "      END\n      SUBROUTINE B\n" + one},
	    {"FUNCTION", loop + "      FUNCTION F(X)\n" + loop,
	     one + "      FUNCTION F(X)\n" + one},
	    {"lower case", loop + "      subroutine s\n" + loop,
	     one + "      subroutine s\n" + one},
	    {"SUBROUTINES = 3 is an assignment", loop + "      SUBROUTINES = 3\n" + loop,
	     one + "      SUBROUTINES = 3\n" + two},
	    {"typed FUNCTION goes on counting", loop + "      INTEGER FUNCTION F(X)\n" + loop,
	     one + "      INTEGER FUNCTION F(X)\n" + two},
	    {"a routine start that goes on onto continuation lines",
	     loop + "      SUBROUTINE S(A,\n     &             B)\n" + loop,
	     one + "      SUBROUTINE S(A,\n     &             B)\n" + one},
	    {"an assignment whose = is on a continuation line goes on counting",
	     loop + "      SUBROUTINE S(1,\n     &             2) = 3\n" + loop,
	     one + "      SUBROUTINE S(1,\n     &             2) = 3\n" + two},
	    {"a routine start that goes on, comment lines behind",
	     loop + "      SUBROUTINE S(A,\n     &             B)\nC note\n" + loop,
	     one + "      SUBROUTINE S(A,\n     &             B)\nC note\n" + one},
	    {"an = behind comment lines makes an assignment of it",
	     loop + "      SUBROUTINE S(1,\n     &             2)\nC note\n     &  = 3\n" + loop,
	     one + "      SUBROUTINE S(1,\n     &             2)\nC note\n     &  = 3\n" + two},
	    {"a name and : on a continuation line make a construct of a routine start",
	     loop + "      SUBROUTINE S\n     &: DO\n      END DO\n" + loop,
	     one + "      SUBROUTINE S\n     &: DO\n      END DO\n" + two},
	    {"open loop carried into the next routine",
	     "      SUBROUTINE A\n      DO I=1,2\n      SUBROUTINE B\n" + loop + "      END DO\n",
	     "      SUBROUTINE A\n      DO 1 I=1,2\n      SUBROUTINE B\n" + one +
	         "    1 CONTINUE\n"},
	});
}

// Loops that are not converted must still be followed from DO to END DO, or a later END DO would
// be given to the wrong loop. The rows put bare, named and labelled loops inside and around a
// converted one, whose CONTINUE has to land on its own END DO while the others stay.
TEST(Loops, EveryLoopMatched)
{
	// What stands right behind a DO matters: "DO ! ever" is given label 2, while "DO!", "DO{" and
	// a DO followed by a TAB stay. One labelled statement ends as many loops as name it, so "10 X
	// = 1" closes both DO 10s before the END DO is looked at. DO 123456 has more digits than a
	// label may have and opens nothing, so the END DO behind it closes the outer loop. "enddo : x"
	// is no END DO, which leaves its loop open and reported.
	check({
	    {"bare DO around a converted loop",
	     "      DO\n      DO I = 1, N\n      END DO\n      IF (X) EXIT\n      END DO\n",
	     "      DO\n      DO 1 I = 1, N\n    1 CONTINUE\n      IF (X) EXIT\n      END DO\n"},
	    {"bare DO inside a converted loop",
	     "      DO I=1,N\n      DO\n      END DO\n      END DO\n",
	     "      DO 1 I=1,N\n      DO\n      END DO\n    1 CONTINUE\n"},
	    {"bare DO with a remark",
	     "      DO I=1,N\n      DO ! ever\n      END DO\n      END DO\n",
	     "      DO 1 I=1,N\n      DO 2 ! ever\n    2 CONTINUE\n    1 CONTINUE\n"},
	    {"bare DO, bang", "      DO I=1,N\n      DO! ever\n      END DO\n      END DO\n",
	     "      DO 1 I=1,N\n      DO! ever\n      END DO\n    1 CONTINUE\n"},
	    {"bare DO, brace", "      DO I=1,N\n      DO{ ever\n      END DO\n      END DO\n",
	     "      DO 1 I=1,N\n      DO\n      END DO\n    1 CONTINUE\n"},
	    {"DO and a TAB", "      DO I=1,N\n      DO\tJ=1,N\n      END DO\n      END DO\n",
	     "      DO 1 I=1,N\n      DO\tJ=1,N\n      END DO\n    1 CONTINUE\n"},
	    {"labelled block DO", "      DO I=1,N\n   90 DO J=1,N\n      END DO\n      END DO\n",
	     "      DO 1 I=1,N\n   90 DO J=1,N\n      END DO\n    1 CONTINUE\n"},
	    {"named construct inside",
	     "      DO I=1,N\n      loop1: do j=1,n\n      enddo loop1\n      END DO\n",
	     "      DO 1 I=1,N\n      loop1: do j=1,n\n      enddo loop1\n    1 CONTINUE\n"},
	    {"named construct outside",
	     "      outer : DO I=1,N\n      DO J=1,N\n      END DO\n      END DO outer\n",
	     "      outer : DO I=1,N\n      DO 1 J=1,N\n    1 CONTINUE\n      END DO outer\n"},
	    {"a construct named DO", "      do : do i=1,n\n      END DO\n",
	     "      do : do i=1,n\n      END DO\n"},
	    {"constructs named like other statements",
	     "      DO I=1,N\n      elements: do\n      enddo elements\n      sweep: do j=1,n\n"
	     "      end do sweep\n      d1: do j=1,n\n      end do d1\n      END DO\n",
	     "      DO 1 I=1,N\n      elements: do\n      enddo elements\n      sweep: do j=1,n\n"
	     "      end do sweep\n      d1: do j=1,n\n      end do d1\n    1 CONTINUE\n"},
	    {"END DO with more than a name is none", "      DO I=1,N\n      enddo : x\n",
	     "      DO 1 I=1,N\n      enddo : x\n", "Unclosed DO at line 1\n"},
	    {"labelled loop ended by END DO",
	     "      DO 10 I=1,N\n      DO J=1,N\n      END DO\n   10 END DO\n",
	     "      DO 10 I=1,N\n      DO 1 J=1,N\n    1 CONTINUE\n   10 END DO\n"},
	    {"labelled loop inside",
	     "      DO I=1,N\n      DO 10 J=1,N\n   10 CONTINUE\n      END DO\n",
	     "      DO 1 I=1,N\n      DO 10 J=1,N\n   10 CONTINUE\n    1 CONTINUE\n"},
	    {"labelled loop after a TAB",
	     "      DO I=1,N\n      DO\t10 J=1,N\n   10 CONTINUE\n      END DO\n",
	     "      DO 1 I=1,N\n      DO\t10 J=1,N\n   10 CONTINUE\n    1 CONTINUE\n"},
	    {"labelled loop with a comma",
	     "      DO I=1,N\n      DO 10, J=1,N\n   10 CONTINUE\n      END DO\n",
	     "      DO 1 I=1,N\n      DO 10, J=1,N\n   10 CONTINUE\n    1 CONTINUE\n"},
	    {"shared terminal statement",
	     "      DO I=1,N\n      DO 10 J=1,N\n      DO 10 K=1,N\n   10 X = 1\n      END DO\n",
	     "      DO 1 I=1,N\n      DO 10 J=1,N\n      DO 10 K=1,N\n   10 X = 1\n    1 "
	     "CONTINUE\n"},
	    {"TAB-format terminal",
	     "      DO I=1,N\n      DO 10 J=1,N\n10\tCONTINUE\n      END DO\n",
	     "      DO 1 I=1,N\n      DO 10 J=1,N\n10\tCONTINUE\n    1 CONTINUE\n"},
	    {"other label leaves the loop open",
	     "      DO 10 I=1,N\n      DO J=1,N\n   20 X = 1\n      END DO\n   10 CONTINUE\n",
	     "      DO 10 I=1,N\n      DO 1 J=1,N\n   20 X = 1\n    1 CONTINUE\n   10 CONTINUE\n"},
	    {"TAB then digit is no label",
	     "      DO I=1,N\n      DO 1 J=1,N\n      X = 1 +\n\t1 2\n    1 END DO\n      END DO\n",
	     "      DO 2 I=1,N\n      DO 1 J=1,N\n      X = 1 +\n\t1 2\n    1 END DO\n    2 "
	     "CONTINUE\n"},
	    {"huge label pushes nothing", "      DO I=1,N\n      DO 123456 J=1,N\n      END DO\n",
	     "      DO 1 I=1,N\n      DO 123456 J=1,N\n    1 CONTINUE\n"},
	});
}

// An END DO with a label of its own gives two lines. The first keeps that label, so that a GO TO
// 20 still finds its target inside the loop; the second carries the loop's label and ends it.
// Remark, comment and line end stay with the first line.
TEST(Loops, LabelledEndDo)
{
	// The second line needs a line end before it, so an input without a final newline comes out
	// with one behind both lines, unlike an END DO with no label. With CR LF the added line ends
	// in CR LF too. In the TAB row the label "20" begins in column 1 and its TAB is kept.
	check({
	    {"keeps its label, then ends the loop",
	     "      DO I=1,N\n      IF (X) GO TO 20\n   20 END DO\n",
	     "      DO 1 I=1,N\n      IF (X) GO TO 20\n   20 CONTINUE\n    1 CONTINUE\n"},
	    {"ENDDO with a remark", "      DO I=1,N\n   20 ENDDO { r\n",
	     "      DO 1 I=1,N\n   20 CONTINUE \n    1 CONTINUE\n"},
	    {"CR LF", "      DO I=1,N\r\n   20 END DO\r\n",
	     "      DO 1 I=1,N\r\n   20 CONTINUE\r\n    1 CONTINUE\r\n"},
	    {"no newline at the end", "      DO I=1,N\n   20 END DO",
	     "      DO 1 I=1,N\n   20 CONTINUE\n    1 CONTINUE\n"},
	    {"TAB format", "\tDO I=1,N\n20\tEND DO\n",
	     "\tDO 1 I=1,N\n20\tCONTINUE\n    1 CONTINUE\n"},
	    {"tail kept", "      DO I=1,N\n   20 END DO ! done\n",
	     "      DO 1 I=1,N\n   20 CONTINUE ! done\n    1 CONTINUE\n"},
	});
	// On a line longer than a piece, the loop's end goes behind the rest of
	// the line, whatever the rest holds.
	const std::string x = repeat(' ', 60) + repeat('X', 80),
	                  cx = repeat(' ', 58) + repeat('X', 80);
	// The 12 characters of "   20 END DO" and 60 blanks reach column 72, and "   20 CONTINUE", two
	// longer, takes 58 blanks, so the X's begin in column 73 in both. With 80 of them the line has
	// 152 characters, more than the 139 of a piece.
	const std::string lines = "      DO I=1,N\n   20 END DO" + x,
	                  out = "      DO 1 I=1,N\n   20 CONTINUE" + cx;
	// In the row with the CR LF across pieces, 12 + 60 + 80 + 125 makes 277 characters, so the CR
	// is character 278, twice 139. The loop's CONTINUE must wait for the LF in the third piece, or
	// it would split the pair. A zero byte in the rest swallows the newline, so one has to be
	// written before the loop's CONTINUE.
	check({
	    {"longer than a piece", lines + "\n      X = 1\n",
	     out + "\n    1 CONTINUE\n      X = 1\n"},
	    {"longer than a piece, CR LF", "      DO I=1,N\r\n   20 END DO" + x + "\r\n",
	     "      DO 1 I=1,N\r\n   20 CONTINUE" + cx + "\r\n    1 CONTINUE\r\n"},
	    {"longer than a piece, no newline at the end", lines, out + "\n    1 CONTINUE\n"},
	    // (The CR ends the line's second piece, its LF begins the third.)
	    {"longer than a piece, CR LF across pieces",
	     "      DO I=1,N\r\n   20 END DO" + x + repeat('X', 125) + "\r\n",
	     "      DO 1 I=1,N\r\n   20 CONTINUE" + cx + repeat('X', 125) +
	         "\r\n    1 CONTINUE\r\n"},
	    {"longer than a piece, a remark in its rest", lines + " {r\n",
	     out + " \n    1 CONTINUE\n"},
	    {"longer than a piece, a zero in its rest", lines + "\0y\n      X = 1\n"s,
	     out + "\n    1 CONTINUE\n      X = 1\n"},
	    {"longer than a piece, DO on a continuation line",
	     "      DO I=1,N\n   20 END" + repeat(' ', 63) + repeat('X', 80) +
	         "\n     &DO\nC after\n",
	     out + "\n    1 CONTINUE\nC    &DO\nC after\n"},
	});
}

// Where the END DO stands decides whether it is a statement at all: a letter in column 6 marks a
// continuation, a 0 there marks an initial line, and a TAB in columns 1 to 6 ends the label field.
// The label needs columns 1 to 5, so a keyword that begins inside them is moved to column 7.
TEST(Loops, ColumnSix)
{
	// The loop the END DO should close. If the line under test were not recognised, this loop
	// would be reported as unclosed.
	const std::string open = "      DO I=1,N\n";
	const std::string head = "      DO 1 I=1,N\n";
	// In "     ENDDO" the E is only the continuation mark, and NDDO goes on with the DO statement
	// above; the row therefore needs the END DO behind it to close the loop. In the last row the
	// TAB in column 6 is kept between label and CONTINUE, whereas a TAB in column 1 gives way to
	// the label field.
	check({
	    {"TAB", open + "\tEND DO\n", head + "    1 CONTINUE\n"},
	    {"two TABs", open + "\t\tEND DO\n", head + "    1 CONTINUE\n"},
	    {"keyword in the label field", open + "  END DO\n", head + "    1 CONTINUE\n"},
	    {"keyword in column 6 is a continuation", open + "     ENDDO\n      END DO\n",
	     head + "     ENDDO\n    1 CONTINUE\n"},
	    {"0 in column 6 marks an initial line", open + "     0END DO\n", head + "    1 CONTINUE\n"},
	    {"keyword in column 7", open + "      ENDDO\n", head + "    1 CONTINUE\n"},
	    {"TAB in column 6", open + "     \tEND DO\n", head + "    1\tCONTINUE\n"},
	});
}

// A rewritten line whose statement would pass column 72 goes on onto a
// continuation line, broken where --f77 breaks one; what stood past column
// 72 (a sequence field) stays in its columns, from column 73; a "!" comment
// behind the statement stays behind it.
TEST(Loops, Column72)
{
	// The statement fills the line to column 72 exactly, so the two characters of "1 " push two
	// N's over the edge.
	std::string do72 = line_of("      DO I = 1, ", 72);
	// Two columns shorter, so with the label the statement ends in column 72 and no continuation
	// line is needed.
	std::string do70 = line_of("      DO I = 1, ", 70);
	// Eight characters past column 72. They are no part of the statement and have to stay in
	// columns 73 to 80 while the statement before them grows.
	std::string do80 = line_of("      DO I = 1, ", 80);
	// A leading TAB counts as columns 1 to 6, so these 66 characters reach column 71. With the
	// label they reach column 73, and one N goes onto the continuation line.
	std::string tab72 = line_of("\tDO I = 1, ", 66);
	// Blanks up to column 70, so that a comment put behind them fills columns 71 and 72.
	std::string end72 = line_of("      END DO", 70, ' ');
	// Cutting to 70 characters takes off the newline that line_of added, so that the comment can
	// follow in column 71.
	end72 = end72.substr(0, 70) + "!x\n";
	// The labelled counterpart: 12 characters and 58 blanks also put the comment in column 71.
	// CONTINUE being two characters longer than END DO, it comes out in column 73 in both cases.
	std::string lend72 = "   20 END DO" + repeat(' ', 58) + "!x\n";
	// Puts what into l before index at. For a DO in column 7 followed by one blank the label goes
	// to index 9, behind "      DO "; on a TAB line it goes to index 4.
	auto grown = [](const std::string &l, std::size_t at, const char *what) {
		return l.substr(0, at) + what + l.substr(at);
	};
	// The first line of the DO given label 1, to column 72, and the rest.
	auto broken = [](const std::string &l) {
		// The length is l.size() less the nine characters before the label and the newline. For a
		// line of 72 that leaves 63, and with the "1 " it gives 74 characters.
		std::string g = l.substr(0, 9) + "1 " + l.substr(9, l.size() - 10);
		// The first 72 stay, and the rest goes behind a "+" in column 6: two N's for a line of 72,
		// one for a line of 71. The grown line must have at least 72 characters, since substr
		// would throw on a start beyond its end.
		return g.substr(0, 72) + "\n     +" + g.substr(72) + "\n";
	};
	// Only the statement is held to column 72. For do80, the first 70 characters and the label
	// fill the line, the eight that stood past column 72 stay there, and the two N's pushed out go
	// on the continuation line. A comment may run past the edge and brings no break. An END DO in
	// columns 67 to 72 leaves too little room for CONTINUE, which moves left to columns 65 to 72.
	// Trailing blanks pushed over are no reason for a break.
	check({
	    {"DO pushed past 72", do72 + "      END DO\n", broken(do72) + "    1 CONTINUE\n"},
	    {"DO ending in 72", do70 + "      END DO\n", grown(do70, 9, "1 ") + "    1 CONTINUE\n"},
	    {"already past 72: what stood past 72 stays there", do80 + "      END DO\n",
	     grown(do80.substr(0, 70), 9, "1 ") + repeat('N', 8) + "\n     +NN\n    1 CONTINUE\n"},
	    {"a line of 71 pushed past 72",
	     line_of("      DO I = 1, ", 71) + "SEQ00010\n" + "      END DO\n",
	     broken(line_of("      DO I = 1, ", 71)) + "SEQ00010\n" + "    1 CONTINUE\n"},
	    {"only a comment pushed over", line_of("      DO I = 1, N ! ", 72, 'c') + "      END DO\n",
	     grown(line_of("      DO I = 1, N ! ", 72, 'c'), 9, "1 ") + "    1 CONTINUE\n"},
	    {"a statement and its comment pushed over",
	     line_of("      DO I = 1, ", 71).substr(0, 71) + "! note\n      END DO\n",
	     line_of("      DO 1 I = 1, ", 72).substr(0, 72) + "! note\n     +N\n    1 CONTINUE\n"},
	    // The TAB stands for columns 1 to 6, so the field begins in column 78.
	    {"a TAB-format END DO keeps its sequence field in its columns",
	     "      DO I=1,N\n\t   END DO" + repeat(' ', 62) + "ABC00010\n",
	     "      DO 1 I=1,N\n    1 CONTINUE" + repeat(' ', 63) + "ABC00010\n"},
	    {"a sequence field stays in columns 73 to 80",
	     "      DO I=1,N\n      END DO" + repeat(' ', 60) + "ABC00010\n",
	     "      DO 1 I=1,N\n    1 CONTINUE" + repeat(' ', 58) + "ABC00010\n"},
	    {"a sequence field stays behind a DO given a label",
	     "      DO I=1,N" + repeat(' ', 58) + "SEQ00040\n      END DO\n",
	     "      DO 1 I=1,N" + repeat(' ', 56) + "SEQ00040\n    1 CONTINUE\n"},
	    {"TAB line", tab72 + "\tEND DO\n",
	     grown(tab72, 4, "1 ").substr(0, 67) + "\n     +" + grown(tab72, 4, "1 ").substr(67) +
	         "    1 CONTINUE\n"},
	    {"a comment behind END DO pushed past 72", "      DO I=1,N\n" + end72,
	     "      DO 1 I=1,N\n    1 CONTINUE" + repeat(' ', 58) + "!x\n"},
	    {"a comment behind a labelled END DO pushed past 72", "      DO I=1,N\n" + lend72,
	     "      DO 1 I=1,N\n   20 CONTINUE" + repeat(' ', 58) + "!x\n    1 CONTINUE\n"},
	    {"END DO pushed past 72 moves left", "      DO I=1,N\n" + repeat(' ', 66) + "END DO\n",
	     "      DO 1 I=1,N\n    1" + repeat(' ', 59) + "CONTINUE\n"},
	    {"trailing blanks do not count",
	     line_of("      DO I = 1, N", 72, ' ') + "      END DO\n",
	     grown(line_of("      DO I = 1, N", 72, ' '), 9, "1 ") + "    1 CONTINUE\n"},
	    {"line numbers count newlines, not pieces",
	     repeat('X', 200) + "\n" + do72 + "      END DO\n",
	     repeat('X', 200) + "\n" + broken(do72) + "    1 CONTINUE\n"},
	});
}

// A character constant that a continuation line goes on with holds the
// blanks up to column 72: it keeps its columns, blanks outside constants
// before it going where the label moved it right.
TEST(Loops, ConstantsGoingOn)
{
	// In the first row the opening quote stands in column 28, and the constant holds the 44
	// characters up to column 72. The label adds two characters, so the two blanks around .LT. are
	// dropped and the quote stays in column 28; moved right, the constant would lose two blanks of
	// its value. The third row fills those 44 columns with X's. In the last row the text of 47H is
	// AB and 45 blanks, ending in column 72; with no constant left open there, two of its blanks
	// go onto a continuation line instead.
	check({
	    {"blanks before it go", "      DO WHILE (I .LT. LEN('AB\n     +CD'))\n      END DO\n",
	     "      DO 1 WHILE (I.LT.LEN('AB\n     +CD'))\n    1 CONTINUE\n"},
	    {"the label's own blanks go last", "      DO I=1,LEN('AB\n     +CD')\n      END DO\n",
	     "      DO1I=1,LEN('AB\n     +CD')\n    1 CONTINUE\n"},
	    {"a constant up to column 72",
	     "      DO WHILE (I .LT. LEN('" + repeat('X', 44) + "\n     +YZ'))\n      END DO\n",
	     "      DO 1 WHILE (I.LT.LEN('" + repeat('X', 44) + "\n     +YZ'))\n    1 CONTINUE\n"},
	    {"a constant on a line of its own stays", "      DO K=LEN(\n     +'AB\n     +CD'),1,-1\n"
	     "      END DO\n",
	     "      DO 1 K=LEN(\n     +'AB\n     +CD'),1,-1\n    1 CONTINUE\n"},
	    // What stood past column 72 stood in the constant left open there,
	    // and so it stands again.
	    {"a sequence field behind a constant left open",
	     "      DO I = 1, NNNNNNNNNNNN" + repeat(' ', 13) + "`" + repeat(' ', 16) + "'" +
	         repeat(' ', 11) + "]" + repeat(' ', 17) + "{\n      END DO\n",
	     "      DO 1 I = 1, NNNNNNNNNNNN" + repeat(' ', 13) + "`" + repeat(' ', 16) +
	         "\n     +'" + repeat(' ', 11) + "]" + repeat(' ', 69) + "{\n    1 CONTINUE\n"},
	    {"a Hollerith constant's blanks up to column 72",
	     "      DO I = 1, IFN(1,47HAB" + repeat(' ', 45) + "SEQ00010\n     +)\n      END DO\n",
	     "      DO 1 I = 1, IFN(1,47HAB" + repeat(' ', 43) + "SEQ00010\n     +  \n     +)\n"
	     "    1 CONTINUE\n"},
	});
}

// An END DO with no loop open still becomes CONTINUE, with a blank label field, and is reported by
// its line. It must leave the set of open loops as it is, so that the loops behind it are paired
// as usual.
TEST(Loops, Unmatched)
{
	check({
	    {"END DO with nothing open", "      END DO\n", "      CONTINUE\n",
	     "Unmatched END DO at line 1\n"},
	    {"TAB ENDDO", "\tENDDO\n", "      CONTINUE\n", "Unmatched END DO at line 1\n"},
	    {"one END DO too many", "      DO I=1,2\n      END DO\n      END DO\n",
	     "      DO 1 I=1,2\n    1 CONTINUE\n      CONTINUE\n", "Unmatched END DO at line 3\n"},
	    {"stack stays empty", "      END DO\n      DO I=1,2\n      END DO\n",
	     "      CONTINUE\n      DO 1 I=1,2\n    1 CONTINUE\n", "Unmatched END DO at line 1\n"},
	});
}

// A DO is written with its label as soon as it is met, before it is known whether an END DO
// follows. A loop that stays open is therefore converted in the output all the same and is
// reported at the end of the input.
TEST(Loops, Unclosed)
{
	check({
	    {"a block loop", "      DO I=1,2\n      X = 1\n", "      DO 1 I=1,2\n      X = 1\n",
	     "Unclosed DO at line 1\n"},
	    {"outermost first",
	     "      DO I=1,2\n      DO 10 J=1,2\n      DO\n      END DO\n      DO K=1,2\n",
	     "      DO 1 I=1,2\n      DO 10 J=1,2\n      DO\n      END DO\n      DO 2 K=1,2\n",
	     "Unclosed DO at line 1\nUnclosed DO at line 2\nUnclosed DO at line 5\n"},
	    {"left open in an earlier routine",
	     "      SUBROUTINE A\n      DO I=1,2\n      END\n      SUBROUTINE B\n      END\n",
	     "      SUBROUTINE A\n      DO 1 I=1,2\n      END\n      SUBROUTINE B\n      END\n",
	     "Unclosed DO at line 2\n"},
	    {"all closed", "      DO I=1,2\n      END DO\n", "      DO 1 I=1,2\n    1 CONTINUE\n"},
	});
}

// Just one branch of a group reaches the compiler, so each branch has to start from the loops that
// were open before the group. That is why two branches may both close the same loop, or both open
// one with label 1, and why nested groups need this state kept for each level.
TEST(Loops, PreprocessorBranches)
{
	// The first branch of the counter row uses 1 and 2 and the second uses 1, so the loop behind
	// the group gets 3, which neither has used. When the branches leave different loops open, the
	// message names the line of the #endif, and in these rows the END DO behind goes by what the
	// first branch left open: it stays where that branch kept its loop and is converted where it
	// gave it label 1. An #ifdef without an #else counts as differing from a branch that opens
	// nothing.
	check({
	    {"a loop header in each branch",
	     "#ifdef X\n      DO I = 1, N\n#else\n      DO I = 1, M\n#endif\n      END DO\n",
	     "#ifdef X\n      DO 1 I = 1, N\n#else\n      DO 1 I = 1, M\n#endif\n    1 CONTINUE\n"},
	    {"an END DO in each branch",
	     "      DO I = 1, N\n#if A\n      END DO\n#elif B\n      ENDDO\n#else\n      END DO\n#endif\n",
	     "      DO 1 I = 1, N\n#if A\n    1 CONTINUE\n#elif B\n    1 CONTINUE\n#else\n    1 CONTINUE\n"
	     "#endif\n"},
	    {"the counter goes on from the highest branch",
	     "#ifndef X\n      DO I=1,2\n      END DO\n      DO I=1,2\n      END DO\n#else\n"
	     "      DO I=1,2\n      END DO\n#endif\n      DO I=1,2\n      END DO\n",
	     "#ifndef X\n      DO 1 I=1,2\n    1 CONTINUE\n      DO 2 I=1,2\n    2 CONTINUE\n#else\n"
	     "      DO 1 I=1,2\n    1 CONTINUE\n#endif\n      DO 3 I=1,2\n    3 CONTINUE\n"},
	    {"nested groups",
	     "      DO I=1,2\n#ifdef A\n#  ifdef B\n      END DO\n#  else\n      END DO\n#  endif\n#else\n"
	     "      END DO\n#endif\n",
	     "      DO 1 I=1,2\n#ifdef A\n#  ifdef B\n    1 CONTINUE\n#  else\n    1 CONTINUE\n#  endif\n"
	     "#else\n    1 CONTINUE\n#endif\n"},
	    {"branches that open different loops",
	     "#ifdef X\n      DO I = 1, N\n#else\n      X = 1\n#endif\n      END DO\n",
	     "#ifdef X\n      DO 1 I = 1, N\n#else\n      X = 1\n#endif\n    1 CONTINUE\n",
	     "Preprocessor branches open different loops at line 5\n"},
	    {"a loop kept in one branch and converted in the other",
	     "#ifdef X\n      D\n     &O I = 1, N\n#else\n      DO I = 1, M\n#endif\n      END DO\n",
	     "#ifdef X\n      D\n     &O I = 1, N\n#else\n      DO 1 I = 1, M\n#endif\n      END DO\n",
	     "Preprocessor branches open different loops at line 6\n"},
	    {"labelled loops on other labels in the branches",
	     "#ifdef X\n      DO 10 I = 1, N\n#else\n      DO 20 I = 1, M\n#endif\n   10 CONTINUE\n"
	     "   20 CONTINUE\n",
	     "#ifdef X\n      DO 10 I = 1, N\n#else\n      DO 20 I = 1, M\n#endif\n   10 CONTINUE\n"
	     "   20 CONTINUE\n",
	     "Preprocessor branches open different loops at line 5\n"},
	    {"one branch alone that opens a loop", "#ifdef X\n      DO I = 1, N\n#endif\n      END DO\n",
	     "#ifdef X\n      DO 1 I = 1, N\n#endif\n    1 CONTINUE\n",
	     "Preprocessor branches open different loops at line 3\n"},
	    {"one branch alone with a whole loop", "#ifdef X\n      DO I = 1, N\n      END DO\n#endif\n",
	     "#ifdef X\n      DO 1 I = 1, N\n    1 CONTINUE\n#endif\n"},
	    {"other directives change nothing", "#define X 1\n#include \"a.h\"\n      DO I=1,2\n      END DO\n",
	     "#define X 1\n#include \"a.h\"\n      DO 1 I=1,2\n    1 CONTINUE\n"},
	});
}

// At most 10000 loops can be open at once. Those nested deeper are left as they stand, yet they
// must still be counted, or their END DOs would close loops further out and every label behind
// them would be wrong.
TEST(Loops, TooManyOpen)
{
	// Input and expected output are built side by side, since a table row of this depth could not
	// be written out.
	std::string in, out;
	// Exactly 10000 loops without a label, none of them closed here, which is as many as can be
	// converted.
	for (int n = 1; n <= 10000; n++)
		in += "      DO I = 1, N\n";
	// The same loops with their labels. Nothing else uses a number, so the label equals the depth,
	// 1 to 10000, the last one with five digits.
	for (int n = 1; n <= 10000; n++)
		out += "      DO " + std::to_string(n) + " I = 1, N\n";
	std::string more = "      DO J = 1, N\n      DO 10 K = 1, N\n      DO\n";
	std::string ends;
	// 10002 END DOs for 10003 loops: 10000 for the converted ones and one each for the block loop
	// and the bare one. The labelled loop takes none.
	for (int n = 0; n < 10002; n++)
		ends += "      END DO\n";
	// The first two END DOs belong to the loops past the limit and stay as they are.
	std::string out_ends = "      END DO\n      END DO\n";
	// The innermost loop is closed first, so the labels run down from 10000 to 1.
	for (int n = 10000; n >= 1; n--) {
		// Five columns for the label, " CONTINUE" and the newline make 15 characters, 16 with the
		// closing zero.
		char line[24];
		std::snprintf(line, sizeof line, "%5d CONTINUE\n", n);
		out_ends += line;
	}
	// The three messages name just the loops past the limit. No "Unclosed DO" is expected, not
	// even for the labelled loop whose label 10 comes up only as the CONTINUE of another loop.
	check({
	    {"the 10001st loop stays a block loop", in + more + ends, out + more + out_ends,
	     "Too many nested loops at line 10001\n"
	     "Too many nested loops at line 10002\n"
	     "Too many nested loops at line 10003\n"},
	});
}

// A continuation line is read as the output holds it: up to its remark,
// which the remark rule finds from column 1, so that a brace in columns 1
// to 6 leaves nothing of the line to its statement.
TEST(Loops, RemarksOnContinuationLines)
{
	// In "{    + was (a remark" the "+" stands in column 6, so the line does continue the END DO
	// above it, but the brace in column 1 leaves it no text. Read with that text, the statement
	// would no longer be an END DO. It is one, so its continuation line is made a comment line,
	// the C taking the place of the brace. In the second row, reading "=1" behind the bare DO
	// would turn it into an assignment to DO, and the END DOs behind would close the wrong loops.
	check({
	    {"brace in column 1 of a continuation line",
	     "      DO I = 1, 2\n         X = 1\n      END DO\n{    + was (a remark\n",
	     "      DO 1 I = 1, 2\n         X = 1\n    1 CONTINUE\nC    + was (a remark\n"},
	    {"a bare DO and a brace in column 1", "\tDO I=1,2\n\tDO\n{    +=1\n\tEND DO\n\tEND DO\n",
	     "\tDO 1 I=1,2\n\tDO\n\n\tEND DO\n    1 CONTINUE\n"},
	});
}

// What a statement is is told from all its significant characters: a loop
// whose construct name and variable take more than 80 of them is a loop
// still, and its END DO is its own.
TEST(Loops, LongStatements)
{
	// The name has 49 characters, ":DO" brings it to 52 and the variable adds 30, so the "=" is
	// the 83rd significant character and stands on the continuation line. A reading that stopped
	// at 80 would miss the loop control. The loop is a named one, so the output equals the input,
	// and an END DO not recognised as its own would show in a message or a changed line.
	check({
	    {"construct name and loop variable longer than 80 characters",
	     "      OUTER_LOOP_OVER_THE_ROWS_OF_THE_MATRIX_OF_WEIGHTS: DO\n"
	     "     +   ROW_INDEX_OF_THE_WEIGHT_MATRIX = 1, 2\n"
	     "         X = X + 1\n"
	     "      END DO OUTER_LOOP_OVER_THE_ROWS_OF_THE_MATRIX_OF_WEIGHTS\n",
	     "      OUTER_LOOP_OVER_THE_ROWS_OF_THE_MATRIX_OF_WEIGHTS: DO\n"
	     "     +   ROW_INDEX_OF_THE_WEIGHT_MATRIX = 1, 2\n"
	     "         X = X + 1\n"
	     "      END DO OUTER_LOOP_OVER_THE_ROWS_OF_THE_MATRIX_OF_WEIGHTS\n"},
	});
}

// A keyword or construct name that a continuation line completes behind
// comment lines is read whole, in every way of reading: the named loop
// stays as it is, and its END DO is its own.
TEST(Loops, CompletedBehindCommentLines)
{
	// The "1" of "     185:" is the continuation mark, so L4 and 85 make the name L485, which the
	// END DO repeats. With 80 blanks the X stands in column 81, past the statement field, so the
	// line counts as blank; 150 blanks make the same kind of line longer than a piece. Where such
	// a line parts "END DO" from "X = 2", the assignment has to be seen before the END DO is
	// written, or the loop would be closed there and the real END DO behind it would find nothing
	// open.
	check({
	    {"construct name behind a bang comment",
	     "      DO I=1,2\n      L4\n! note\n     185: DO I4=1,3\n         X = 1\n"
	     "      END DO L485\n      END DO\n",
	     "      DO 1 I=1,2\n      L4\n! note\n     185: DO I4=1,3\n         X = 1\n"
	     "      END DO L485\n    1 CONTINUE\n"},
	    {"construct name behind a C comment",
	     "      DO I=1,2\n      L4\nC note\n     185: DO I4=1,3\n         X = 1\n"
	     "      END DO L485\n      END DO\n",
	     "      DO 1 I=1,2\n      L4\nC note\n     185: DO I4=1,3\n         X = 1\n"
	     "      END DO L485\n    1 CONTINUE\n"},
	    {"END DO completed behind a comment line",
	     "      DO I=1,2\n         X = 1\n      EN\nC note\n     +D DO\n      END\n",
	     "      DO 1 I=1,2\n         X = 1\n    1 CONTINUE\nC note\nC    +D DO\n      END\n"},
	    // Blanks up to column 72, or up to a remark, which is cut, make a
	    // comment line: the statement goes on behind it.
	    {"a line of blanks up to column 72",
	     "      DO WHILE (I\n" + repeat(' ', 80) + "X\n     + .LT. 3)\n      END DO\n",
	     "      DO 1 WHILE (I\n" + repeat(' ', 80) + "X\n     + .LT. 3)\n    1 CONTINUE\n"},
	    {"a line of blanks up to a remark",
	     "      DO WHILE (I\n      { goes on\n     + .LT. 3)\n      END DO\n",
	     "      DO 1 WHILE (I\n      \n     + .LT. 3)\n    1 CONTINUE\n"},
	    {"a line of blanks longer than a piece",
	     "      DO WHILE (I\n" + repeat(' ', 150) + "X\n     + .LT. 3)\n      END DO\n",
	     "      DO 1 WHILE (I\n" + repeat(' ', 150) + "X\n     + .LT. 3)\n    1 CONTINUE\n"},
	    {"an END DO continued behind a line of blanks up to a remark",
	     "      DO I=1,2\n      END\n      { r\n     &DO\n",
	     "      DO 1 I=1,2\n    1 CONTINUE\n      \nC    &DO\n"},
	    // A line complete on its own goes on behind one too: END DO and X = 2
	    // are the assignment ENDDOX = 2.
	    {"a statement that a line of blanks up to a remark parts",
	     "      DO I = 1, 2\n      END DO\n      { not yet\n     +X = 2\n      END DO\n",
	     "      DO 1 I = 1, 2\n      END DO\n      \n     +X = 2\n    1 CONTINUE\n"},
	    {"a statement that a line of blanks up to column 72 parts",
	     "      DO I = 1, 2\n      END DO\n" + repeat(' ', 75) +
	         "X\n     +X = 2\n      END DO\n",
	     "      DO 1 I = 1, 2\n      END DO\n" + repeat(' ', 75) +
	         "X\n     +X = 2\n    1 CONTINUE\n"},
	});
}
