/* A customer encryption library whose key never lies beside the data: a random
 * 512-bit secret kept in the desktop keyring through the Secret Service
 * (libsecret), made on the first encryption. Values are sealed with
 * AES-256-SIV (deterministic, as Quillo needs to find parameters by their
 * encrypted name, and authenticated: a text made under another key or changed
 * in the file is refused) and written as Base64.
 *
 * Without the keyring (no session, locked, or another user's) it refuses to
 * decrypt and never makes a new key for decryption. */
#include "quilloen.h"

#include <libsecret/secret.h>
#include <nettle/base64.h>
#include <nettle/siv-cmac.h>
#include <sys/random.h>

#include <stdio.h>

#define EXPORT __attribute__((visibility("default")))

#define KEY_BYTES SIV_CMAC_AES256_KEY_SIZE /* 64 */

/* One fixed nonce: the same text must always give the same result. */
static const uint8_t NONCE[] = "quillo-parameter";

static const SecretSchema* key_schema(void)
{
    static const SecretSchema schema = {"org.quillo.CustomEncryption",
                                        SECRET_SCHEMA_NONE,
                                        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {NULL, 0}},
                                        0, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
    return &schema;
}

static int fail(QuilloStr* result, const char* text)
{
    quillostr_assign(result, quillostr_new(text, (int32_t)strlen(text)));
    return 1;
}

static int hex_value(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/* The key from the keyring into key; when there is none and create is set, a
 * new random one is stored first. 0 on success, else an error text in result. */
static int load_key(uint8_t key[KEY_BYTES], int create, QuilloStr* result)
{
    GError* error = NULL;
    gchar* hex = secret_password_lookup_sync(key_schema(), NULL, &error, "purpose", "quillo-parameters", NULL);
    int i;
    if (error) {
        char text[512];
        snprintf(text, sizeof text, "The Quillo key cannot be read from the keyring: %s", error->message);
        g_error_free(error);
        return fail(result, text);
    }
    if (!hex) {
        static const char digits[] = "0123456789abcdef";
        char made[KEY_BYTES * 2 + 1];
        uint8_t random[KEY_BYTES];
        if (!create)
            return fail(result, "The Quillo key is not in this keyring: the parameters cannot be decrypted");
        if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random)
            return fail(result, "No random numbers for a new Quillo key");
        for (i = 0; i < KEY_BYTES; ++i) {
            made[2 * i] = digits[random[i] >> 4];
            made[2 * i + 1] = digits[random[i] & 15];
        }
        made[KEY_BYTES * 2] = '\0';
        if (!secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, "Quillo parameter encryption key",
                                        made, NULL, &error, "purpose", "quillo-parameters", NULL)) {
            char text[512];
            snprintf(text, sizeof text, "The Quillo key cannot be stored in the keyring: %s",
                     error ? error->message : "refused");
            if (error)
                g_error_free(error);
            return fail(result, text);
        }
        /* Read back: when two programs made a key at once, both use the one kept. */
        return load_key(key, 0, result);
    }
    if (strlen(hex) != KEY_BYTES * 2) {
        secret_password_free(hex);
        return fail(result, "The Quillo key in the keyring is damaged");
    }
    for (i = 0; i < KEY_BYTES; ++i) {
        int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            secret_password_free(hex);
            return fail(result, "The Quillo key in the keyring is damaged");
        }
        key[i] = (uint8_t)(hi * 16 + lo);
    }
    secret_password_free(hex);
    return 0;
}

EXPORT int QuilloCustomEncrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    uint8_t key[KEY_BYTES];
    struct siv_cmac_aes256_ctx ctx;
    int32_t n = quillostr_length(text);
    size_t sealed_length = (size_t)n + SIV_DIGEST_SIZE;
    uint8_t* sealed;
    QuilloStr out;
    (void)program;
    (void)library;
    if (n > (INT32_MAX / 2) - 64)
        return fail(result, "Text too long");
    if (load_key(key, 1, result) != 0)
        return 1;
    siv_cmac_aes256_set_key(&ctx, key);
    sealed = (uint8_t*)malloc(sealed_length);
    out = quillostr_new(NULL, (int32_t)BASE64_ENCODE_RAW_LENGTH(sealed_length));
    if (!sealed || !out) {
        free(sealed);
        quillostr_release(out);
        return fail(result, "Out of memory");
    }
    siv_cmac_aes256_encrypt_message(&ctx, sizeof NONCE - 1, NONCE, 0, NULL, sealed_length, sealed,
                                    (const uint8_t*)text);
    base64_encode_raw((char*)out, sealed_length, sealed);
    free(sealed);
    quillostr_assign(result, out);
    return 0;
}

EXPORT int QuilloCustomDecrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result)
{
    uint8_t key[KEY_BYTES];
    struct siv_cmac_aes256_ctx ctx;
    struct base64_decode_ctx decoder;
    int32_t n = quillostr_length(text);
    size_t sealed_length = BASE64_DECODE_LENGTH((size_t)n);
    uint8_t* sealed;
    QuilloStr out;
    (void)program;
    (void)library;
    if (n == 0)
        return fail(result, "Not a text of this library");
    if (load_key(key, 0, result) != 0)
        return 1;
    sealed = (uint8_t*)malloc(sealed_length);
    if (!sealed)
        return fail(result, "Out of memory");
    base64_decode_init(&decoder);
    if (!base64_decode_update(&decoder, &sealed_length, sealed, (size_t)n, (const char*)text) ||
        !base64_decode_final(&decoder) || sealed_length < SIV_DIGEST_SIZE) {
        free(sealed);
        return fail(result, "Not a text of this library");
    }
    out = quillostr_new(NULL, (int32_t)(sealed_length - SIV_DIGEST_SIZE));
    if (sealed_length > SIV_DIGEST_SIZE && !out) {
        free(sealed);
        return fail(result, "Out of memory");
    }
    siv_cmac_aes256_set_key(&ctx, key);
    if (!siv_cmac_aes256_decrypt_message(&ctx, sizeof NONCE - 1, NONCE, 0, NULL, sealed_length - SIV_DIGEST_SIZE,
                                         (uint8_t*)out, sealed)) {
        free(sealed);
        quillostr_release(out);
        return fail(result, "The text was not encrypted with the key in this keyring, or it was changed");
    }
    free(sealed);
    quillostr_assign(result, out);
    return 0;
}
