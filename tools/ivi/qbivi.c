/* The project's own IVI driver (libqbivi.so), which stands in for an IVI
 * instrument driver in tests: typed get- and set-attribute functions of
 * every type, and Ivi_GetAttributeViString, which answers a size of 0 with
 * the size a value needs. Values are kept per session, channel and
 * attribute, each of the type it was set with; there is no instrument
 * behind them. Loaded only through the system's external-code loader. */
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define QBIVI_EXPORT __attribute__((visibility("default")))

typedef int32_t ViStatus;
typedef uint32_t ViSession;
typedef uint32_t ViAttr;
typedef int32_t ViInt32;
typedef int64_t ViInt64;
typedef double ViReal64;
typedef uint16_t ViBoolean;
typedef char ViChar;
typedef const char *ViConstString;

/* The driver's statuses besides success. */
#define QBIVI_ERROR_NO_VALUE ((ViStatus)0xBFFA1001)   /* the attribute was never set on the channel */
#define QBIVI_ERROR_TYPE ((ViStatus)0xBFFA1002)       /* it holds a value of another type */
#define QBIVI_ERROR_FLAGS ((ViStatus)0xBFFA1003)      /* option flags other than 1 */
#define QBIVI_ERROR_PARAMETER ((ViStatus)0xBFFA1004)  /* a null value, or a table that is full */
/* An attribute of the session itself (any channel, set as a ViInt32): the
 * number of the next fetches of a string value (size above 0) at which that
 * value grows by one character before it is answered. */
#define QBIVI_ATTR_GROWTH ((ViAttr)0x7F000001)

enum Type { kNone, kInt32, kInt64, kReal64, kBoolean, kSession, kString };

struct Value {
    ViSession session;
    char channel[64];
    ViAttr attribute;
    enum Type type;
    ViInt64 integer;
    ViReal64 real;
    char *text;
};

#define QBIVI_VALUES 256
static struct Value gValues[QBIVI_VALUES];
static int gCount;
static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;

/* The value of the session's attribute on the channel (the session's own
 * attributes on every channel), made when make is set; null when there is
 * none (or no room). gLock held. */
static struct Value *Find(ViSession vi, ViConstString channel, ViAttr attribute, int make) {
    const char *name = attribute == QBIVI_ATTR_GROWTH || !channel ? "" : channel;
    for (int i = 0; i < gCount; i++)
        if (gValues[i].session == vi && gValues[i].attribute == attribute && !strcmp(gValues[i].channel, name))
            return &gValues[i];
    if (!make || gCount == QBIVI_VALUES || strlen(name) >= sizeof gValues[0].channel) return 0;
    struct Value *v = &gValues[gCount++];
    memset(v, 0, sizeof *v);
    v->session = vi;
    strcpy(v->channel, name);
    v->attribute = attribute;
    return v;
}

/* Stores a value of the type; the text is copied. */
static ViStatus Set(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags, enum Type type,
                    ViInt64 integer, ViReal64 real, const char *text) {
    if (flags != 1) return QBIVI_ERROR_FLAGS;
    if (type == kString && !text) return QBIVI_ERROR_PARAMETER;
    char *copy = 0;
    if (type == kString && !(copy = strdup(text))) return QBIVI_ERROR_PARAMETER;
    pthread_mutex_lock(&gLock);
    struct Value *v = Find(vi, channel, attribute, 1);
    if (v) {
        free(v->text);
        v->type = type;
        v->integer = integer;
        v->real = real;
        v->text = copy;
    }
    pthread_mutex_unlock(&gLock);
    if (!v) free(copy);
    return v ? 0 : QBIVI_ERROR_PARAMETER;
}

/* The stored value of the type into *out. */
static ViStatus Get(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags, enum Type type,
                    struct Value *out) {
    if (flags != 1) return QBIVI_ERROR_FLAGS;
    pthread_mutex_lock(&gLock);
    struct Value *v = Find(vi, channel, attribute, 0);
    ViStatus status = !v ? QBIVI_ERROR_NO_VALUE : v->type != type ? QBIVI_ERROR_TYPE : 0;
    if (!status) *out = *v;
    pthread_mutex_unlock(&gLock);
    return status;
}

QBIVI_EXPORT ViStatus Ivi_SetAttributeViInt32(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags,
                                              ViInt32 value) {
    return Set(vi, channel, attribute, flags, kInt32, value, 0, 0);
}
QBIVI_EXPORT ViStatus Ivi_SetAttributeViInt64(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags,
                                              ViInt64 value) {
    return Set(vi, channel, attribute, flags, kInt64, value, 0, 0);
}
QBIVI_EXPORT ViStatus Ivi_SetAttributeViReal64(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags,
                                               ViReal64 value) {
    return Set(vi, channel, attribute, flags, kReal64, 0, value, 0);
}
QBIVI_EXPORT ViStatus Ivi_SetAttributeViBoolean(ViSession vi, ViConstString channel, ViAttr attribute,
                                                ViInt32 flags, ViBoolean value) {
    return Set(vi, channel, attribute, flags, kBoolean, value, 0, 0);
}
QBIVI_EXPORT ViStatus Ivi_SetAttributeViSession(ViSession vi, ViConstString channel, ViAttr attribute,
                                                ViInt32 flags, ViSession value) {
    return Set(vi, channel, attribute, flags, kSession, value, 0, 0);
}
QBIVI_EXPORT ViStatus Ivi_SetAttributeViString(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags,
                                               ViConstString value) {
    return Set(vi, channel, attribute, flags, kString, 0, 0, value);
}

QBIVI_EXPORT ViStatus Ivi_GetAttributeViInt32(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags,
                                              ViInt32 *value) {
    struct Value v;
    if (!value) return QBIVI_ERROR_PARAMETER;
    ViStatus status = Get(vi, channel, attribute, flags, kInt32, &v);
    if (!status) *value = (ViInt32)v.integer;
    return status;
}
QBIVI_EXPORT ViStatus Ivi_GetAttributeViInt64(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags,
                                              ViInt64 *value) {
    struct Value v;
    if (!value) return QBIVI_ERROR_PARAMETER;
    ViStatus status = Get(vi, channel, attribute, flags, kInt64, &v);
    if (!status) *value = v.integer;
    return status;
}
QBIVI_EXPORT ViStatus Ivi_GetAttributeViReal64(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags,
                                               ViReal64 *value) {
    struct Value v;
    if (!value) return QBIVI_ERROR_PARAMETER;
    ViStatus status = Get(vi, channel, attribute, flags, kReal64, &v);
    if (!status) *value = v.real;
    return status;
}
QBIVI_EXPORT ViStatus Ivi_GetAttributeViBoolean(ViSession vi, ViConstString channel, ViAttr attribute,
                                                ViInt32 flags, ViBoolean *value) {
    struct Value v;
    if (!value) return QBIVI_ERROR_PARAMETER;
    ViStatus status = Get(vi, channel, attribute, flags, kBoolean, &v);
    if (!status) *value = (ViBoolean)v.integer;
    return status;
}
QBIVI_EXPORT ViStatus Ivi_GetAttributeViSession(ViSession vi, ViConstString channel, ViAttr attribute,
                                                ViInt32 flags, ViSession *value) {
    struct Value v;
    if (!value) return QBIVI_ERROR_PARAMETER;
    ViStatus status = Get(vi, channel, attribute, flags, kSession, &v);
    if (!status) *value = (ViSession)v.integer;
    return status;
}

/* With size 0 the size the value needs, its NUL included; else as much of
 * the value as size allows, NUL-terminated, and 0, or the size needed when
 * it did not fit. */
QBIVI_EXPORT ViStatus Ivi_GetAttributeViString(ViSession vi, ViConstString channel, ViAttr attribute, ViInt32 flags,
                                               ViInt32 size, ViChar value[]) {
    if (flags != 1) return QBIVI_ERROR_FLAGS;
    if (size < 0 || (size > 0 && !value)) return QBIVI_ERROR_PARAMETER;
    ViStatus status = 0;
    pthread_mutex_lock(&gLock);
    struct Value *v = Find(vi, channel, attribute, 0);
    if (!v) status = QBIVI_ERROR_NO_VALUE;
    else if (v->type != kString) status = QBIVI_ERROR_TYPE;
    struct Value *growth = Find(vi, 0, QBIVI_ATTR_GROWTH, 0);
    if (!status && size > 0 && growth && growth->type == kInt32 && growth->integer > 0) {
        /* The value grows by one character before this fetch answers. */
        size_t n = strlen(v->text);
        char *longer = realloc(v->text, n + 2);
        if (longer) {
            longer[n] = '+';
            longer[n + 1] = 0;
            v->text = longer;
            growth->integer--;
        }
    }
    if (!status) {
        ViInt32 needed = (ViInt32)strlen(v->text) + 1;
        if (size > 0) {
            ViInt32 n = needed <= size ? needed - 1 : size - 1;
            memcpy(value, v->text, (size_t)n);
            value[n] = 0;
        }
        status = size == 0 || needed > size ? needed : 0;
    }
    pthread_mutex_unlock(&gLock);
    return status;
}
