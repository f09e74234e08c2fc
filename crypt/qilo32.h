/* libqilo32.so — field encryption for Quillo.
 *
 * Every entry point takes a first argument, a second argument and the address of
 * the caller's result. It releases the old *result and assigns the new one. It
 * returns 0 on success; otherwise the error text is in *result and the return
 * value is non-zero.
 *
 * Cipher: Blowfish in ECB mode with a 16-byte key. The key is the first 16 bytes
 * of the SHA-256 digest of the pass phrase. The pass phrase is, for
 * QuilloSetField/QuilloGetField, the prefix with leading and trailing blanks
 * removed followed by the library key; for the other entry points the library
 * key alone. The library key is "2718SilverOrchard"; changing it or the key
 * generation makes every stored text unreadable.
 *
 * Layout: an n-byte text is cut into 8-byte blocks; the n/8 full blocks are
 * enciphered, then one final block always follows holding the n mod 8 remaining
 * bytes, zeros, and n mod 8 in its last byte. The 8 * (n/8 + 1) cipher bytes are
 * written as standard Base64 without line breaks. The same prefix and text always
 * give the same result.
 *
 * Errors: "Invalid Base64 Character" for a character outside the Base64 alphabet
 * (padding "=" only at the end), "Invalid file format" for a text that decodes to
 * fewer than 8 bytes or whose final block does not hold a valid count and zero
 * padding (as happens under another pass phrase). */
#ifndef QILO32_H
#define QILO32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef char* QuilloStr; /* NULL is the empty string; otherwise points at the first byte,
                            preceded by a 32-bit reference count and a 32-bit length,
                            followed by a zero byte; allocated with malloc */
QuilloStr QuilloStrNew(const char* bytes, int32_t length);
int32_t QuilloStrLength(QuilloStr s);
void QuilloStrRelease(QuilloStr s);

/* Every entry point: first argument, second argument, address of the caller's result.
   It releases the old *result and assigns the new one. It returns 0 on success;
   otherwise the error text is in *result and the return value is non-zero. */
int QuilloSetField(QuilloStr prefix, QuilloStr text, QuilloStr* result);
int QuilloGetField(QuilloStr prefix, QuilloStr text, QuilloStr* result);
int QuilloEncrypt32(QuilloStr ignored, QuilloStr text, QuilloStr* result);
int QuilloDecrypt32(QuilloStr ignored, QuilloStr text, QuilloStr* result);
int QuilloEncryption(QuilloStr ignored1, QuilloStr ignored2, QuilloStr* result);
int QuilloDecryption(QuilloStr ignored1, QuilloStr ignored2, QuilloStr* result);
int QuilloSetParam(QuilloStr ignored1, QuilloStr ignored2, QuilloStr* result);
int QuilloGetParam(QuilloStr ignored1, QuilloStr ignored2, QuilloStr* result);

#ifdef __cplusplus
}
#endif

#endif
