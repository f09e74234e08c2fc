/* qilo32 — encrypts or decrypts one text with the field library, so that a user or
 * an administrator can check a stored value.
 *   qilo32 encrypt PREFIX [TEXT]
 *   qilo32 decrypt PREFIX [TEXT]
 * Without TEXT the text is read from standard input (one line), which keeps
 * passwords out of the process list. */
#include "crypt/qilo32.h"

#include <stdio.h>
#include <string.h>

static void usage(void)
{
    fputs("usage: qilo32 encrypt|decrypt PREFIX [TEXT]\n"
          "  PREFIX is \"*\" for owner tags and installation-wide values,\n"
          "  or the user name in upper case for that user's values.\n"
          "  Without TEXT, one line is read from standard input.\n",
          stderr);
}

static QuilloStr read_line(void)
{
    char buf[65536];
    size_t n;
    if (!fgets(buf, sizeof buf, stdin))
        return NULL;
    n = strlen(buf);
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r'))
        --n;
    return QuilloStrNew(buf, (int32_t)n);
}

int main(int argc, char** argv)
{
    int (*op)(QuilloStr, QuilloStr, QuilloStr*);
    QuilloStr prefix, text, result = NULL;
    int rc;

    if (argc < 3 || argc > 4) {
        usage();
        return 2;
    }
    if (strcmp(argv[1], "encrypt") == 0)
        op = QuilloSetField;
    else if (strcmp(argv[1], "decrypt") == 0)
        op = QuilloGetField;
    else {
        usage();
        return 2;
    }
    prefix = QuilloStrNew(argv[2], (int32_t)strlen(argv[2]));
    text = argc == 4 ? QuilloStrNew(argv[3], (int32_t)strlen(argv[3])) : read_line();

    rc = op(prefix, text, &result);
    if (rc == 0) {
        fwrite(result ? result : "", 1, (size_t)QuilloStrLength(result), stdout);
        fputc('\n', stdout);
    } else {
        fprintf(stderr, "qilo32: %s\n", result ? result : "error");
    }
    QuilloStrRelease(result);
    QuilloStrRelease(text);
    QuilloStrRelease(prefix);
    return rc == 0 ? 0 : 1;
}
