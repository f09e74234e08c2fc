/* Sample custom encryption library: each byte is shifted by a key byte and its
 * position, and the result is written as upper-case hexadecimal. Deterministic
 * and exactly invertible; an example of the interface, not a strong cipher.
 *
 * Built with BROKEN_VARIANT defined it lacks QuilloCustomDecrypt and its
 * encryption always fails, for testing how Quillo copes with a faulty library. */
#include "quilloen.h"

#define EXPORT __attribute__((visibility("default")))


static int fail(QuilloStr* result, const char* text)
{
    quillostr_assign(result, quillostr_new(text, (int32_t)strlen(text)));
    return 1;
}

#ifndef BROKEN_VARIANT

static const char KEY[] = "SampleCustomerKey";

static unsigned char shift(int32_t i)
{
    return (unsigned char)(KEY[i % (int32_t)(sizeof KEY - 1)] + i * 7);
}

EXPORT int QuilloCustomEncrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    static const char hex[] = "0123456789ABCDEF";
    int32_t n = quillostr_length(text), i;
    QuilloStr out;
    (void)program;
    (void)library;
    if (n > (INT32_MAX - 16) / 2)
        return fail(result, "Text too long");
    out = quillostr_new(NULL, n * 2);
    if (n > 0 && !out)
        return fail(result, "Out of memory");
    for (i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)((unsigned char)text[i] + shift(i));
        out[2 * i] = hex[c >> 4];
        out[2 * i + 1] = hex[c & 15];
    }
    quillostr_assign(result, out);
    return 0;
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

EXPORT int QuilloCustomDecrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    int32_t n = quillostr_length(text), i;
    QuilloStr out;
    (void)program;
    (void)library;
    if (n % 2 != 0)
        return fail(result, "Invalid custom text");
    for (i = 0; i < n; ++i)
        if (hex_value(text[i]) < 0)
            return fail(result, "Invalid custom text");
    out = quillostr_new(NULL, n / 2);
    if (n > 0 && !out)
        return fail(result, "Out of memory");
    for (i = 0; i < n / 2; ++i) {
        unsigned char c = (unsigned char)(hex_value(text[2 * i]) * 16 + hex_value(text[2 * i + 1]));
        out[i] = (char)(unsigned char)(c - shift(i));
    }
    quillostr_assign(result, out);
    return 0;
}

#else

EXPORT int QuilloCustomEncrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    (void)program;
    (void)library;
    (void)text;
    return fail(result, "Customer key has expired");
}

#endif
