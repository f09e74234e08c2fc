/* A faulty encryption library for tests: it has QuilloSetField but lacks
 * QuilloGetField. Its "encryption" returns the text unchanged. */
#include "crypt/quillostr.h"

__attribute__((visibility("default"))) int QuilloSetField(QuilloStr prefix, QuilloStr text, QuilloStr* result)
{
    (void)prefix;
    quillostr_assign(result, quillostr_new(text, quillostr_length(text)));
    return 0;
}
