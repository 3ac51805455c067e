/* A SANE backend "faulty" for tests: one grey 8-bit device whose sane_read fails in the middle of
   the image, which the "test" backend cannot do (its forced status comes on the first read).
   FAULTY_AFTER=N makes reads fail once N bytes were delivered, with FAULTY_STATUS (a SANE_Status
   number, JAMMED by default); without FAULTY_AFTER the image ends normally. Both are read at
   sane_start. The dll backend finds this library through LD_LIBRARY_PATH. */
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <stdlib.h>
#include <string.h>

/* At one byte per pixel the image is 200 * 300 = 60000 bytes. A FAULTY_AFTER above that is never
   reached, and the image ends normally. */
enum { kWidth = 200, kHeight = 300 };

static const SANE_Device device = {"0", "Faulty", "mid-read failure", "virtual device"};
static const SANE_Device *devices[] = {&device, NULL};
static const SANE_Option_Descriptor optionCount = {
    SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS, SANE_TYPE_INT, SANE_UNIT_NONE,
    sizeof(SANE_Word),     SANE_CAP_SOFT_DETECT,   SANE_CONSTRAINT_NONE,  {NULL}};

/* One set of scan state serves the whole library, as there is a single device: start resets it,
   read advances it and cancel stops it. */
static long delivered;
static long failAfter;
static SANE_Status failure;
static int scanning;

/* The dll backend looks up entry points by the backend's name, so each function carries "faulty"
   after the sane_ prefix. */
SANE_Status sane_faulty_init(SANE_Int *version, SANE_Auth_Callback authorize)
{
    (void)authorize;
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_faulty_exit(void) {}

SANE_Status sane_faulty_get_devices(const SANE_Device ***list, SANE_Bool localOnly)
{
    (void)localOnly;
    *list = devices;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_open(SANE_String_Const name, SANE_Handle *handle)
{
    /* In SANE an empty name asks for the default device, so it opens this one too. */
    if (name[0] != '\0' && strcmp(name, device.name) != 0)
        return SANE_STATUS_INVAL;
    *handle = (SANE_Handle)&device;
    return SANE_STATUS_GOOD;
}

void sane_faulty_close(SANE_Handle handle)
{
    (void)handle;
}

const SANE_Option_Descriptor *sane_faulty_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    (void)handle;
    return option == 0 ? &optionCount : NULL;
}

SANE_Status sane_faulty_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value,
                                       SANE_Int *info)
{
    (void)handle;
    if (info)
        *info = 0;
    /* Option 0 holds the number of options and counts itself, hence 1. */
    if (option == 0 && action == SANE_ACTION_GET_VALUE) {
        *(SANE_Word *)value = 1;
        return SANE_STATUS_GOOD;
    }
    return SANE_STATUS_INVAL;
}

SANE_Status sane_faulty_get_parameters(SANE_Handle handle, SANE_Parameters *p)
{
    (void)handle;
    p->format = SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->bytes_per_line = kWidth;
    p->pixels_per_line = kWidth;
    p->lines = kHeight;
    p->depth = 8;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_start(SANE_Handle handle)
{
    const char *after = getenv("FAULTY_AFTER");
    const char *status = getenv("FAULTY_STATUS");
    (void)handle;
    /* -1 means no failure is planned, while 0 makes the very first read fail. */
    failAfter = after ? atol(after) : -1;
    failure = status ? (SANE_Status)atoi(status) : SANE_STATUS_JAMMED;
    delivered = 0;
    scanning = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_read(SANE_Handle handle, SANE_Byte *buffer, SANE_Int maxLength, SANE_Int *length)
{
    long left = (long)kWidth * kHeight - delivered;
    long n = maxLength;
    (void)handle;
    *length = 0;
    if (!scanning)
        return SANE_STATUS_CANCELLED;
    /* Tested before the end of the image, so FAULTY_AFTER=60000 gives the failure in place of EOF.
       Scanning stays set, so further reads fail the same way until cancel or a new start. */
    if (failAfter >= 0 && delivered >= failAfter)
        return failure;
    if (left <= 0) {
        scanning = 0;
        return SANE_STATUS_EOF;
    }
    if (n > left)
        n = left;
    /* Shortens the read so the failure falls on the exact byte. With FAULTY_AFTER=1000 and a
       32768-byte buffer, the first read gives 1000 bytes and the second returns the status. */
    if (failAfter >= 0 && n > failAfter - delivered)
        n = failAfter - delivered;
    /* The value depends on the position in the image and not on the size of the reads, so each
       line is the same ramp from 0 to 199: byte 450 is 50, in the third line. */
    for (long k = 0; k < n; ++k)
        buffer[k] = (SANE_Byte)((delivered + k) % kWidth);
    delivered += n;
    *length = (SANE_Int)n;
    return SANE_STATUS_GOOD;
}

void sane_faulty_cancel(SANE_Handle handle)
{
    (void)handle;
    /* Later reads return CANCELLED until sane_start is called again. */
    scanning = 0;
}

SANE_Status sane_faulty_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking)
{
    (void)handle;
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_get_select_fd(SANE_Handle handle, SANE_Int *fd)
{
    (void)handle;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
