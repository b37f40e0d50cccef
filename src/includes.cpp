/*
 * Finds the labels that an INCLUDE line brings in and hands them to a callback.
 * for_included_labels parses the line with include_name, and labels_of opens the named file and
 * passes on the label value of each line. Every line is also tested as an INCLUDE, and a match
 * recurses with the same folders and callback. A file that cannot be opened is passed over
 * silently.
 */
#include "includes.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line_rules.h"
#include "statements.h"

namespace looplab {

namespace {

// How deep included files that include others are followed.
constexpr int max_depth = 8;

// A name that stays inside the folder: not absolute, no ".." part.
bool stays_inside(const char *name, int n)
{
	if (n == 0 || name[0] == '/')
		return false;
	for (int k = 0; k < n;) {
		int e = k;
		while (e < n && name[e] != '/')
			e++;
		// Only a whole part counts: a/../b is refused, while a..b passes.
		if (e - k == 2 && name[k] == '.' && name[k + 1] == '.')
			return false;
		k = e + 1;
	}
	return true;
}

// The lines of the file fd: the first piece of each, up to max_piece
// characters, goes to line(), however the reads cut the file.
template <class Line>
void each_line(int fd, Line &&line)
{
	std::array<char, 8192> chunk;
	std::array<char, max_piece> head;
	int kept = 0;
	bool at_start = true;
	for (;;) {
		ssize_t r = ::read(fd, chunk.data(), chunk.size());
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			break;
		const char *p = chunk.data(), *end = p + r;
		while (p < end) {
			const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
			const char *stop = nl ? nl + 1 : end;
			if (at_start) {
				// Once head is full the room is 0, so the rest of a long line is skipped up to its
				// newline. kept lives across reads, so a line cut by a chunk's end is joined here.
				int room = max_piece - kept;
				int take = stop - p < room ? int(stop - p) : room;
				std::memcpy(head.data() + kept, p, std::size_t(take));
				kept += take;
			}
			p = stop;
			if (nl) {
				line(head.data(), kept);
				kept = 0;
				at_start = true;
			}
		}
	}
	// The last line may lack a newline.
	if (kept > 0)
		line(head.data(), kept);
}

// The regular file name in the folder, open; -1 when there is none.
int open_regular(int dir, const char *name)
{
	if (dir < 0)
		return -1;
	// O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the type is then checked on
	// the open descriptor.
	int fd = ::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	struct stat st;
	if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
		::close(fd);
		fd = -1;
	}
	return fd;
}

void labels_of(const Folders &in, const char *name, int n, void (*take)(void *, long), void *ctx,
               int depth)
{
	// The depth limit also ends cycles: a file with one INCLUDE of itself is read eight times, so
	// take must bear repeated labels.
	if (depth >= max_depth || !stays_inside(name, n))
		return;
	int fd = open_regular(in.own, name);
	for (int k = 0; fd < 0 && k < in.n_more; k++)
		fd = open_regular(in.more[k], name);
	if (fd < 0)
		return;
	// The file stays open while its own includes are followed, so up to max_depth descriptors are
	// open at once.
	each_line(fd, [&](const char *p, int raw) {
		take(ctx, label_value(p, before_zero(p, raw < 5 ? raw : 5)));
		std::array<char, max_include_name + 1> inner;
		int m = include_name(p, raw, inner.data());
		if (m > 0)
			labels_of(in, inner.data(), m, take, ctx, depth + 1);
	});
	::close(fd);
}

} // namespace

int include_name(const char *p, int n, char *name)
{
	Field f = field_of(p, n);
	if (f.kind != LineKind::initial || f.label != 0)
		return -1;
	int j = f.from;
	while (j < f.to && is_blank(p[j]))
		j++;
	for (const char *w = "INCLUDE"; *w; w++, j++)
		if (j >= f.to || uppercase(p[j]) != *w)
			return -1;
	while (j < f.to && is_blank(p[j]))
		j++;
	if (j >= f.to || (p[j] != '\'' && p[j] != '"'))
		return -1;
	char quote = p[j++];
	int len = 0;
	for (;; j++) {
		if (j >= f.to)
			return -1;
		if (p[j] == quote) {
			// 'it''s.f' gives it's.f, of length 6.
			if (j + 1 < f.to && p[j + 1] == quote) {
				j++; // a doubled quote stands for one
			} else {
				break;
			}
		}
		// Checked before storing, so that the closing zero still has its place after
		// max_include_name characters.
		if (len == max_include_name)
			return -1;
		name[len++] = p[j];
	}
	for (j++; j < f.to && p[j] != '!'; j++)
		if (!is_blank(p[j]))
			return -1;
	// An empty constant gives length 0, not -1, which is why callers test for a length above 0.
	name[len] = 0;
	return len;
}

void for_included_labels(const Folders &in, const char *p, int n,
                         void (*take)(void *ctx, long value), void *ctx)
{
	if (in.own < 0 && in.n_more == 0)
		return;
	std::array<char, max_include_name + 1> name;
	int m = include_name(p, n, name.data());
	if (m > 0)
		labels_of(in, name.data(), m, take, ctx, 0);
}

} // namespace looplab
