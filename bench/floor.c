/* fitpage_floor IN OUT: the floor that fitpage's speed is measured against, the least any program must
 * do to turn a scan into a page file. It reads every byte of IN once, through a small buffer, and
 * writes a page file of the right size to OUT; it decodes and draws nothing. */

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

enum { kPageFileSize = 894986 };

static unsigned char g_buffer[1 << 16];
static unsigned char g_page[kPageFileSize];

int main(int argc, char **argv)
{
    if (argc != 3) {
        fputs("usage: fitpage_floor IN OUT\n", stderr);
        return 2;
    }
    const int in = open(argv[1], O_RDONLY);
    if (in < 0)
        return 1;
    ssize_t n;
    while ((n = read(in, g_buffer, sizeof g_buffer)) > 0) {
    }
    close(in);
    if (n < 0)
        return 1;
    g_page[0] = 'B';
    g_page[1] = 'M';
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0)
        return 1;
    size_t done = 0;
    while (done < sizeof g_page) {
        const ssize_t w = write(out, g_page + done, sizeof g_page - done);
        if (w <= 0)
            return 1;
        done += (size_t)w;
    }
    return close(out) == 0 ? 0 : 1;
}
