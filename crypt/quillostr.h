/* Counted 8-bit strings shared by the suite's programs and libraries.
 *
 * A QuilloStr is NULL for the empty string; otherwise it points at the first byte,
 * preceded by a 32-bit reference count and a 32-bit length and followed by a zero
 * byte, in one block allocated with malloc. A negative reference count marks a
 * constant that is never freed.
 *
 * These inline helpers let a library create and release such strings without
 * linking anything of the suite (a customer encryption library uses them). */
#ifndef QUILLOSTR_H
#define QUILLOSTR_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef char* QuilloStr;

#define QUILLOSTR_HEADER 8

static inline int32_t* quillostr_refcount_(QuilloStr s)
{
    return (int32_t*)(void*)(s - 8);
}
static inline int32_t* quillostr_length_(QuilloStr s)
{
    return (int32_t*)(void*)(s - 4);
}

/* A new string holding a copy of the bytes; bytes may be NULL (zero-filled). */
static inline QuilloStr quillostr_new(const char* bytes, int32_t length)
{
    char* block;
    QuilloStr s;
    if (length <= 0)
        return NULL;
    block = (char*)malloc((size_t)QUILLOSTR_HEADER + (size_t)length + 1);
    if (!block)
        return NULL;
    s = block + QUILLOSTR_HEADER;
    *quillostr_refcount_(s) = 1;
    *quillostr_length_(s) = length;
    if (bytes)
        memcpy(s, bytes, (size_t)length);
    else
        memset(s, 0, (size_t)length);
    s[length] = '\0';
    return s;
}

static inline int32_t quillostr_length(QuilloStr s)
{
    return s ? *quillostr_length_(s) : 0;
}

static inline void quillostr_release(QuilloStr s)
{
    if (!s || *quillostr_refcount_(s) < 0)
        return;
    if (__atomic_sub_fetch(quillostr_refcount_(s), 1, __ATOMIC_ACQ_REL) == 0)
        free(s - QUILLOSTR_HEADER);
}

/* Replaces *result with value, releasing the old string. */
static inline void quillostr_assign(QuilloStr* result, QuilloStr value)
{
    QuilloStr old = *result;
    *result = value;
    quillostr_release(old);
}

#endif
