/* Checks libqilo32.so through its C interface, as another program would call it. */
#include "crypt/qilo32.h"

#include <stdio.h>
#include <string.h>

/* Count of failed checks; main turns it into the exit status. */
static int failures;

/* Reports the failing condition with its place and counts it, but carries on, so one run lists
   every failing check. */
#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                                   \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* Wraps a C string; an empty text yields NULL, because QuilloStrNew returns NULL for length 0. */
static QuilloStr S(const char* text)
{
    return QuilloStrNew(text, (int32_t)strlen(text));
}

/* Runs op and returns the result; *rc receives the return value. */
static QuilloStr call(int (*op)(QuilloStr, QuilloStr, QuilloStr*), const char* a, const char* b, int* rc)
{
    /* A NULL argument reaches op as NULL. Both arguments are released after the call, and the
       caller must release the result, which starts as NULL. */
    QuilloStr sa = a ? S(a) : NULL, sb = b ? S(b) : NULL, result = NULL;
    *rc = op(sa, sb, &result);
    QuilloStrRelease(sa);
    QuilloStrRelease(sb);
    return result;
}

/* Compares the stored length first, then the bytes. An empty text matches NULL, since
   QuilloStrLength(NULL) is 0 and memcmp is skipped. */
static int equals(QuilloStr s, const char* text)
{
    int32_t n = (int32_t)strlen(text);
    return QuilloStrLength(s) == n && (n == 0 || memcmp(s, text, (size_t)n) == 0);
}

/* op must fail with a non-zero return and leave exactly the error text in its result. A mismatch
   is printed before it is counted. */
static void expect_error(int (*op)(QuilloStr, QuilloStr, QuilloStr*), const char* prefix, const char* text,
                         const char* error)
{
    int rc;
    QuilloStr r = call(op, prefix, text, &rc);
    CHECK(rc != 0);
    if (!equals(r, error))
        fprintf(stderr, "  for \"%s\": got \"%s\", want \"%s\"\n", text, r ? r : "", error);
    CHECK(equals(r, error));
    QuilloStrRelease(r);
}

static void test_string_layout(void)
{
    /* The pointer leads to the characters, with two int32 values in front of them and a
       terminating zero after. */
    QuilloStr s = QuilloStrNew("abc", 3);
    CHECK(s != NULL);
    CHECK(((int32_t*)(void*)s)[-2] == 1); /* reference count */
    CHECK(((int32_t*)(void*)s)[-1] == 3); /* length */
    CHECK(s[3] == '\0');
    CHECK(QuilloStrLength(s) == 3);
    /* A zero length gives NULL, so NULL is the empty string throughout, and releasing it is
       allowed. */
    CHECK(QuilloStrNew("x", 0) == NULL);
    CHECK(QuilloStrLength(NULL) == 0);
    QuilloStrRelease(NULL);
    QuilloStrRelease(s);
}

/* The table fits cipher text of 8 × (n / 8 + 1) bytes written in Base64. 7 plain bytes give 8
   cipher bytes and 12 characters, 8 give 16 and 24, 24 give 32 and 44, so a whole block is added
   when n is a multiple of 8. */
static void test_lengths(void)
{
    static const struct {
        int plain;
        int encrypted;
    } cases[] = {
        {0, 12}, {1, 12}, {7, 12}, {8, 24}, {15, 24}, {16, 32}, {23, 32}, {24, 44},
    };
    char plain[64];
    size_t i;
    memset(plain, 'x', sizeof plain);
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        QuilloStr text = QuilloStrNew(plain, cases[i].plain), result = NULL, back = NULL;
        /* A NULL prefix is accepted in both directions. */
        CHECK(QuilloSetField(NULL, text, &result) == 0);
        CHECK(QuilloStrLength(result) == cases[i].encrypted);
        CHECK(QuilloGetField(NULL, result, &back) == 0);
        CHECK(QuilloStrLength(back) == cases[i].plain);
        /* An empty plain text comes back as NULL, so only non-empty results are compared byte by
           byte. */
        CHECK(cases[i].plain == 0 ? back == NULL : memcmp(back, plain, (size_t)cases[i].plain) == 0);
        QuilloStrRelease(text);
        QuilloStrRelease(result);
        QuilloStrRelease(back);
    }
}

/* Every length up to 40, every byte value, several prefixes. */
static void test_round_trip_binary(void)
{
    static const char* prefixes[] = {"*", "ALICE", " bob ", "", "\xc3\xa9t\xc3\xa9"};
    char plain[40];
    size_t p;
    int n, i;
    for (p = 0; p < sizeof prefixes / sizeof prefixes[0]; ++p) {
        for (n = 0; n <= 40; ++n) {
            QuilloStr prefix = S(prefixes[p]), text, enc = NULL, dec = NULL;
            for (i = 0; i < n; ++i)
                plain[i] = (char)(i * 37 + n * 11 + (int)p);
            text = QuilloStrNew(plain, n);
            CHECK(QuilloSetField(prefix, text, &enc) == 0);
            CHECK(QuilloGetField(prefix, enc, &dec) == 0);
            CHECK(QuilloStrLength(dec) == n);
            CHECK(n == 0 || memcmp(dec, plain, (size_t)n) == 0);
            QuilloStrRelease(prefix);
            QuilloStrRelease(text);
            QuilloStrRelease(enc);
            QuilloStrRelease(dec);
        }
    }
}

/* Return codes are not checked here. The checks show that blanks around the prefix are dropped,
   its case matters, the same input repeats its output, and QuilloEncrypt32 gives what an empty or
   blank prefix gives. */
static void test_prefixes_and_determinism(void)
{
    int rc;
    QuilloStr star = call(QuilloSetField, "*", "secret", &rc);
    QuilloStr star_blanks = call(QuilloSetField, "  *  ", "secret", &rc);
    QuilloStr star_again = call(QuilloSetField, "*", "secret", &rc);
    QuilloStr upper = call(QuilloSetField, "ALICE", "secret", &rc);
    QuilloStr lower = call(QuilloSetField, "alice", "secret", &rc);
    QuilloStr empty_prefix = call(QuilloSetField, "", "secret", &rc);
    QuilloStr blank_prefix = call(QuilloSetField, "   ", "secret", &rc);
    QuilloStr enc32 = call(QuilloEncrypt32, "ignored", "secret", &rc);

    CHECK(strcmp(star, star_blanks) == 0);
    CHECK(strcmp(star, star_again) == 0);
    CHECK(strcmp(upper, lower) != 0);
    CHECK(strcmp(star, upper) != 0);
    CHECK(strcmp(enc32, empty_prefix) == 0);
    CHECK(strcmp(enc32, blank_prefix) == 0);
    /* Stored texts depend on this value never changing. */
    CHECK(equals(star, "tLeeBy7Kb4o="));

    QuilloStrRelease(star);
    QuilloStrRelease(star_blanks);
    QuilloStrRelease(star_again);
    QuilloStrRelease(upper);
    QuilloStrRelease(lower);
    QuilloStrRelease(empty_prefix);
    QuilloStrRelease(blank_prefix);
    QuilloStrRelease(enc32);
}

static void test_decrypt_errors(void)
{
    int rc;
    /* "password1" is 9 bytes, so it gives 16 cipher bytes and 24 characters. */
    QuilloStr good = call(QuilloSetField, "ALICE", "password1", &rc); /* 24 characters */
    char text[64];

    /* Empty or 4-character input is too short for one block. A newline, a blank, @, ~ or an =
       before the end is reported as a bad character. */
    expect_error(QuilloGetField, "ALICE", "", "Invalid file format");
    expect_error(QuilloGetField, "ALICE", "AAAA", "Invalid file format");
    expect_error(QuilloGetField, "ALICE", "AAAA\nAAAAAAAA", "Invalid Base64 Character");
    expect_error(QuilloGetField, "ALICE", "AAAA AAAAAAAA", "Invalid Base64 Character");
    expect_error(QuilloGetField, "ALICE", "AAAA@AAAAAAA", "Invalid Base64 Character");
    expect_error(QuilloGetField, "ALICE", "AAAA~AAAAAAA", "Invalid Base64 Character");
    expect_error(QuilloGetField, "ALICE", "AA=AAAAAAAAA", "Invalid Base64 Character");
    expect_error(QuilloDecrypt32, "x", "", "Invalid file format");

    /* truncated: too short for one block */
    snprintf(text, sizeof text, "%.10s", good);
    expect_error(QuilloGetField, "ALICE", text, "Invalid file format");
    /* wrong pass phrase: the final block's count or padding does not fit */
    expect_error(QuilloGetField, "BOB", good, "Invalid file format");
    expect_error(QuilloGetField, "alice", good, "Invalid file format");
    QuilloStrRelease(good);
}

/* Bytes after the last whole cipher block are ignored. */
static void test_trailing_bytes_ignored(void)
{
    int rc;
    /* Appending AAAA adds 3 bytes, fewer than a block, so decryption still returns the 16 original
       bytes. */
    QuilloStr enc = call(QuilloSetField, "*", "sixteen bytes!!!", &rc); /* 24 cipher bytes, 32 chars */
    char longer[64];
    QuilloStr dec;
    CHECK(QuilloStrLength(enc) == 32);
    snprintf(longer, sizeof longer, "%sAAAA", enc);
    dec = call(QuilloGetField, "*", longer, &rc);
    CHECK(rc == 0);
    CHECK(equals(dec, "sixteen bytes!!!"));
    QuilloStrRelease(enc);
    QuilloStrRelease(dec);
}

/* The result may be the variable an argument came from; the old value is released. */
static void test_result_assignment(void)
{
    /* value serves as both input and output of each call below. */
    QuilloStr prefix = S("*"), value = S("alias"), result = S("old value");
    CHECK(QuilloSetField(prefix, value, &value) == 0);
    /* "alias" is 5 bytes, one block, so 12 characters. */
    CHECK(QuilloStrLength(value) == 12);
    CHECK(QuilloGetField(prefix, value, &value) == 0);
    CHECK(equals(value, "alias"));
    CHECK(QuilloGetField(prefix, NULL, &result) != 0); /* error text replaces the old value */
    CHECK(equals(result, "Invalid file format"));
    QuilloStrRelease(prefix);
    QuilloStrRelease(value);
    QuilloStrRelease(result);
}

static void test_fixed_and_random_entry_points(void)
{
    int rc, i;
    QuilloStr r = call(QuilloSetParam, "a", "b", &rc), token, plain, noise;
    /* QuilloSetParam and QuilloGetParam both succeed with the text Invalid Key! for each argument
       set tried. */
    CHECK(rc == 0 && equals(r, "Invalid Key!"));
    QuilloStrRelease(r);
    r = call(QuilloGetParam, NULL, NULL, &rc);
    CHECK(rc == 0 && equals(r, "Invalid Key!"));
    QuilloStrRelease(r);

    token = call(QuilloEncryption, NULL, NULL, &rc);
    /* QuilloEncryption takes no arguments and returns a 12-character token, one block.
       QuilloDecrypt32 with a NULL prefix turns it into 1 to 6 decimal digits. */
    CHECK(rc == 0 && QuilloStrLength(token) == 12);
    plain = NULL;
    CHECK(QuilloDecrypt32(NULL, token, &plain) == 0);
    CHECK(QuilloStrLength(plain) >= 1 && QuilloStrLength(plain) <= 6);
    for (i = 0; i < QuilloStrLength(plain); ++i)
        CHECK(plain[i] >= '0' && plain[i] <= '9');

    noise = call(QuilloDecryption, NULL, NULL, &rc);
    /* QuilloDecryption returns 30 characters, none above 126. */
    CHECK(rc == 0 && QuilloStrLength(noise) == 30);
    for (i = 0; i < QuilloStrLength(noise); ++i)
        CHECK((unsigned char)noise[i] <= 126);
    QuilloStrRelease(token);
    QuilloStrRelease(plain);
    QuilloStrRelease(noise);
}

/* Runs every group in turn; the exit status is 1 if any check failed, 0 otherwise. */
int main(void)
{
    test_string_layout();
    test_lengths();
    test_round_trip_binary();
    test_prefixes_and_determinism();
    test_decrypt_errors();
    test_trailing_bytes_ignored();
    test_result_assignment();
    test_fixed_and_random_entry_points();
    if (failures)
        fprintf(stderr, "%d check(s) failed\n", failures);
    else
        printf("all checks passed\n");
    return failures ? 1 : 0;
}
