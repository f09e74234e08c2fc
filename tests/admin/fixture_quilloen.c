/* Custom encryption libraries for the tests, one per variant:
 * PLUS_ONE: each byte plus one, as hexadecimal; a valid library that is not
 *           the sample (its decryption refuses what is not hexadecimal).
 * CRASHING: PLUS_ONE, but decrypting the text of "boom" crashes (SIGSEGV).
 * RANDOMISED: PLUS_ONE with a changing pair of hexadecimal digits in front:
 *           every text decrypts, but one value never encrypts twice alike.
 * RAW_XOR:  each byte XOR 0x55, unencoded: exact, but its output may hold
 *           control characters, which no store can keep. */
#include "crypt/quillostr.h"

#define EXPORT __attribute__((visibility("default")))

static int fail(QuilloStr* result, const char* text)
{
    quillostr_assign(result, quillostr_new(text, (int32_t)strlen(text)));
    return 1;
}

#if defined(PLUS_ONE) || defined(CRASHING) || defined(RANDOMISED)

static int hex_value(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

EXPORT int QuilloCustomEncrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    static const char hex[] = "0123456789ABCDEF";
    int32_t n = quillostr_length(text), i, at = 0;
    QuilloStr out;
    (void)program;
    (void)library;
#ifdef RANDOMISED
    static unsigned counter;
    out = quillostr_new(NULL, n * 2 + 2);
    ++counter;
    out[0] = hex[(counter >> 4) & 15];
    out[1] = hex[counter & 15];
    at = 2;
#else
    out = quillostr_new(NULL, n * 2);
#endif
    for (i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)((unsigned char)text[i] + 1);
        out[at + 2 * i] = hex[c >> 4];
        out[at + 2 * i + 1] = hex[c & 15];
    }
    quillostr_assign(result, out);
    return 0;
}

EXPORT int QuilloCustomDecrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    int32_t n = quillostr_length(text), i;
    QuilloStr out;
    (void)program;
    (void)library;
#ifdef CRASHING
    if (n == 8 && memcmp(text, "6370706E", 8) == 0) { /* "boom" */
        volatile int* nowhere = NULL;
        *nowhere = 1;
    }
#endif
#ifdef RANDOMISED
    if (n >= 2) {
        text += 2;
        n -= 2;
    }
#endif
    if (n % 2 != 0)
        return fail(result, "Not a text of this library");
    for (i = 0; i < n; ++i)
        if (hex_value(text[i]) < 0)
            return fail(result, "Not a text of this library");
    out = quillostr_new(NULL, n / 2);
    for (i = 0; i < n / 2; ++i)
        out[i] = (char)(unsigned char)(hex_value(text[2 * i]) * 16 + hex_value(text[2 * i + 1]) - 1);
    quillostr_assign(result, out);
    return 0;
}

#else

static int xor_text(QuilloStr text, QuilloStr* result)
{
    int32_t n = quillostr_length(text), i;
    QuilloStr out = quillostr_new(text, n);
    for (i = 0; i < n; ++i)
        out[i] = (char)(text[i] ^ 0x55);
    quillostr_assign(result, out);
    return 0;
}

EXPORT int QuilloCustomEncrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    (void)program;
    (void)library;
    (void)fail;
    return xor_text(text, result);
}

EXPORT int QuilloCustomDecrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    (void)program;
    (void)library;
    return xor_text(text, result);
}

#endif
