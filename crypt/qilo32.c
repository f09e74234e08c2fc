/* libqilo32.so: Blowfish field encryption with a C interface (see qilo32.h). */
#include "crypt/qilo32.h"
#include "crypt/quillostr.h"

#include <nettle/base64.h>
#include <nettle/blowfish.h>
#include <nettle/sha2.h>

#include <stdio.h>
#include <time.h>
#include <unistd.h>

/* Only functions marked EXPORT are visible outside the shared library; the static helpers stay
   internal. */
#define EXPORT __attribute__((visibility("default")))

/* Hashed after the trimmed prefix in every key, so any change to it makes every field encrypted
   before the change undecodable. */
static const char LIBRARY_KEY[] = "2718SilverOrchard";
static const char ERR_BASE64[] = "Invalid Base64 Character";
static const char ERR_FORMAT[] = "Invalid file format";
static const char ERR_MEMORY[] = "Out of memory";
static const char INVALID_KEY[] = "Invalid Key!";

/* BLOCK is Blowfish's block size in bytes; KEY_BYTES is how much of the 32-byte SHA-256 digest
   becomes the key. */
enum {
    BLOCK = 8,
    KEY_BYTES = 16
};

/* ---- strings ---- */

EXPORT QuilloStr QuilloStrNew(const char* bytes, int32_t length)
{
    return quillostr_new(bytes, length);
}
EXPORT int32_t QuilloStrLength(QuilloStr s)
{
    return quillostr_length(s);
}
EXPORT void QuilloStrRelease(QuilloStr s)
{
    quillostr_release(s);
}

/* An error is reported by returning 1 with the error text put in result, so callers must check the
   code, since result then holds a message, not data. */
static int fail(QuilloStr* result, const char* text)
{
    if (result)
        quillostr_assign(result, quillostr_new(text, (int32_t)strlen(text)));
    return 1;
}

/* Assigns owned bytes (may be NULL for empty) to the result. */
static int succeed(QuilloStr* result, const char* bytes, size_t length)
{
    QuilloStr s = NULL;
    /* A length that an int32_t cannot hold is refused as out of memory; a zero length assigns NULL
       as the empty result. */
    if (length > INT32_MAX)
        return fail(result, ERR_MEMORY);
    if (length > 0) {
        s = quillostr_new(bytes, (int32_t)length);
        if (!s)
            return fail(result, ERR_MEMORY);
    }
    if (result)
        quillostr_assign(result, s);
    else
        quillostr_release(s);
    return 0;
}

/* ---- key ---- */

static int is_blank(char c)
{
    return (unsigned char)c <= 0x20;
} /* as Trim */

/* Blowfish key from prefix (trimmed of blanks, may be NULL) + library key. */
static void make_cipher(struct blowfish_ctx* ctx, QuilloStr prefix)
{
    const char* p = prefix ? prefix : "";
    size_t n = (size_t)quillostr_length(prefix);
    uint8_t digest[SHA256_DIGEST_SIZE];
    struct sha256_ctx hash;

    /* Bytes of 0x20 or below are dropped at both ends, so " bob " and "bob" give the same key. */
    while (n > 0 && is_blank(*p)) {
        ++p;
        --n;
    }
    while (n > 0 && is_blank(p[n - 1]))
        --n;

    /* The key is the first 16 bytes of SHA-256 over the trimmed prefix followed by LIBRARY_KEY. */
    sha256_init(&hash);
    sha256_update(&hash, n, (const uint8_t*)p);
    sha256_update(&hash, sizeof LIBRARY_KEY - 1, (const uint8_t*)LIBRARY_KEY);
    sha256_digest(&hash, sizeof digest, digest);
    /* A weak key still enciphers correctly; the result is deterministic either way. */
    (void)blowfish_set_key(ctx, KEY_BYTES, digest);
}

/* ---- encrypt / decrypt ---- */

static int encrypt_text(QuilloStr prefix, QuilloStr text, QuilloStr* result)
{
    struct blowfish_ctx ctx;
    size_t n = (size_t)quillostr_length(text);
    /* The text is zero-padded and always gets one extra block whose last byte holds n % 8: 13
       bytes give 16 cipher bytes ending in 5, and 8 bytes give 16 ending in 0. */
    size_t full = n / BLOCK * BLOCK;
    size_t cipher_len = full + BLOCK;
    uint8_t* buf = (uint8_t*)calloc(cipher_len, 1);
    char* out;
    int rc;

    if (!buf)
        return fail(result, ERR_MEMORY);
    if (n)
        memcpy(buf, text, n);
    buf[cipher_len - 1] = (uint8_t)(n % BLOCK);

    make_cipher(&ctx, prefix);
    /* Each block is enciphered on its own, in place, with no chaining, so the same prefix and text
       always give the same result. */
    blowfish_encrypt(&ctx, cipher_len, buf, buf);

    out = (char*)malloc(BASE64_ENCODE_RAW_LENGTH(cipher_len));
    if (!out) {
        free(buf);
        return fail(result, ERR_MEMORY);
    }
    /* The cipher bytes are then Base64 encoded; 16 bytes give 24 characters. */
    base64_encode_raw(out, cipher_len, buf);
    rc = succeed(result, out, BASE64_ENCODE_RAW_LENGTH(cipher_len));
    free(out);
    free(buf);
    return rc;
}

static int is_base64_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

static int decrypt_text(QuilloStr prefix, QuilloStr text, QuilloStr* result)
{
    size_t n = (size_t)quillostr_length(text);
    size_t data = n, i, decoded_len = 0, blocks_len, count;
    struct base64_decode_ctx b64;
    struct blowfish_ctx ctx;
    uint8_t* buf;
    int rc;

    /* At most two closing "=" are allowed, and they are not passed to the decoder; every other
       character must be in the Base64 alphabet. */
    while (data > 0 && text[data - 1] == '=')
        --data;
    for (i = 0; i < data; ++i)
        if (!is_base64_char(text[i]))
            return fail(result, ERR_BASE64);
    if (n - data > 2)
        return fail(result, ERR_BASE64);

    buf = (uint8_t*)malloc(BASE64_DECODE_LENGTH(data) + 1);
    if (!buf)
        return fail(result, ERR_MEMORY);
    base64_decode_init(&b64);
    if (!base64_decode_update(&b64, &decoded_len, buf, data, text)) {
        free(buf);
        return fail(result, ERR_BASE64);
    }

    /* Fewer than 8 decoded bytes cannot hold the length block, so the input is refused as a bad
       format. */
    blocks_len = decoded_len / BLOCK * BLOCK; /* bytes after the last whole block are ignored */
    if (blocks_len < BLOCK) {
        free(buf);
        return fail(result, ERR_FORMAT);
    }
    make_cipher(&ctx, prefix);
    blowfish_decrypt(&ctx, blocks_len, buf, buf);

    /* The last plain byte counts the real bytes in the final block: 16 bytes ending in 5 give 8 +
       5 = 13 bytes of text. A count of 8 or more, or a non-zero byte between the text and the
       count, is refused as a bad format. */
    count = buf[blocks_len - 1];
    if (count >= BLOCK) {
        free(buf);
        return fail(result, ERR_FORMAT);
    }
    for (i = blocks_len - BLOCK + count; i < blocks_len - 1; ++i) {
        if (buf[i] != 0) {
            free(buf);
            return fail(result, ERR_FORMAT);
        }
    }
    rc = succeed(result, (const char*)buf, blocks_len - BLOCK + count);
    free(buf);
    return rc;
}

/* ---- randomness for the token entry points ---- */

static unsigned long next_random(unsigned long* state)
{
    /* xorshift64*, seeded per call from the clock and the process */
    unsigned long x = *state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    *state = x;
    return x * 2685821657736338717UL;
}

static unsigned long clock_seed(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ((unsigned long)ts.tv_sec * 1000000007UL) ^ (unsigned long)ts.tv_nsec ^ ((unsigned long)getpid() << 32) ^
           0x9E3779B97F4A7C15UL;
}

/* ---- entry points ---- */

EXPORT int QuilloSetField(QuilloStr prefix, QuilloStr text, QuilloStr* result)
{
    return encrypt_text(prefix, text, result);
}

EXPORT int QuilloGetField(QuilloStr prefix, QuilloStr text, QuilloStr* result)
{
    return decrypt_text(prefix, text, result);
}

EXPORT int QuilloEncrypt32(QuilloStr ignored, QuilloStr text, QuilloStr* result)
{
    (void)ignored;
    /* The first argument is ignored and the key comes from a NULL prefix, which make_cipher
       accepts. */
    return encrypt_text(NULL, text, result);
}

EXPORT int QuilloDecrypt32(QuilloStr ignored, QuilloStr text, QuilloStr* result)
{
    (void)ignored;
    return decrypt_text(NULL, text, result);
}

EXPORT int QuilloEncryption(QuilloStr ignored1, QuilloStr ignored2, QuilloStr* result)
{
    /* Each call seeds the generator from the real-time clock and the process id. */
    unsigned long state = clock_seed();
    char digits[16];
    QuilloStr plain;
    int rc;
    (void)ignored1;
    (void)ignored2;
    /* The token is a number below 1000000 written as decimal digits, then encrypted with a NULL
       prefix. */
    snprintf(digits, sizeof digits, "%lu", next_random(&state) % 1000000UL);
    plain = quillostr_new(digits, (int32_t)strlen(digits));
    rc = encrypt_text(NULL, plain, result);
    quillostr_release(plain);
    return rc;
}

EXPORT int QuilloDecryption(QuilloStr ignored1, QuilloStr ignored2, QuilloStr* result)
{
    unsigned long state = clock_seed();
    char text[30];
    size_t i;
    (void)ignored1;
    (void)ignored2;
    for (i = 0; i < sizeof text; ++i)
        text[i] = (char)(next_random(&state) % 127UL);
    return succeed(result, text, sizeof text);
}

EXPORT int QuilloSetParam(QuilloStr ignored1, QuilloStr ignored2, QuilloStr* result)
{
    (void)ignored1;
    (void)ignored2;
    /* Both arguments are ignored; the result is always the fixed INVALID_KEY text with return code
       0, a success. */
    return succeed(result, INVALID_KEY, sizeof INVALID_KEY - 1);
}

EXPORT int QuilloGetParam(QuilloStr ignored1, QuilloStr ignored2, QuilloStr* result)
{
    (void)ignored1;
    (void)ignored2;
    return succeed(result, INVALID_KEY, sizeof INVALID_KEY - 1);
}
