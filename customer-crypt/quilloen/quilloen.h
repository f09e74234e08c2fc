/* How to write a custom encryption library for Quillo.
 *
 * In the custom encryption modes Quillo loads libquilloen.so from the folder of
 * the program (full path, never through the library search) and calls the two
 * entry points below for every parameter name and value it stores or reads.
 *
 *   - program and library are fixed informational texts ("quillo" and
 *     "libquilloen.so"); text is the input.
 *   - Assign the result to *result with quillostr_assign(), which releases the
 *     old value, and return 0. On failure assign an error text and return
 *     non-zero: Quillo shows the text to the user and abandons the operation.
 *   - Strings are QuilloStr (see quillostr.h): NULL is the empty string; create
 *     them with quillostr_new(), never free them yourself except through
 *     quillostr_release().
 *   - QuilloCustomDecrypt must undo QuilloCustomEncrypt exactly for any bytes,
 *     and QuilloCustomEncrypt must be deterministic (same input, same output),
 *     because Quillo finds parameters by comparing encrypted names.
 *   - The result is stored in an XML file: keep it printable (for example
 *     hexadecimal or Base64).
 *
 * Build: cc -shared -fPIC -O2 -o libquilloen.so yourcode.c
 * and copy libquilloen.so beside the quillo program. */
#ifndef QUILLOEN_H
#define QUILLOEN_H

#include "quillostr.h"

#ifdef __cplusplus
extern "C" {
#endif

int QuilloCustomEncrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result);
int QuilloCustomDecrypt(QuilloStr program, QuilloStr library, QuilloStr text, QuilloStr* result);

#ifdef __cplusplus
}
#endif

#endif
