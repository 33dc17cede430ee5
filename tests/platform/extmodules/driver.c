/* A device driver as a relocatable module: every unit opens, every request
 * finishes at once with status 0, and the counts of opens and closes are
 * kept for the test to read through the module's own symbols. */
#include "platform/extcode/extcode.h"

/* The head of the device manager's request record. */
struct DriverRequest {
    int32_t reserved;
    int16_t unit;
    void *link;
    uint32_t occurrence;
    int32_t kind;
    int16_t status;
};

struct DriverProcs {
    int32_t (*open)(void *device, int16_t unit);
    void (*prime)(struct DriverRequest *request);
    int32_t (*prod)(int16_t unit);
    int32_t (*close)(int16_t unit);
};

int32_t gOpens, gCloses;

static int32_t DriverOpen(void *device, int16_t unit) {
    (void)device;
    (void)unit;
    gOpens++;
    return 0;
}
static void DriverPrime(struct DriverRequest *request) { __atomic_store_n(&request->status, 0, __ATOMIC_RELEASE); }
static int32_t DriverProd(int16_t unit) {
    (void)unit;
    return 1;
}
static int32_t DriverClose(int16_t unit) {
    (void)unit;
    gCloses++;
    return 0;
}

static struct DriverProcs sProcs = {DriverOpen, DriverPrime, DriverProd, DriverClose};

static struct DriverProcs *DriverMain(uint32_t selector) {
    DBPrintf("qbtestdrv main");
    return selector == QB_EXTCODE_KIND_DRVR ? &sProcs : 0;
}

ExtCodeRec QBSBHead = {0, 0, QB_EXTCODE_KIND_DRVR, 1};
void *QBSBMain = (void *)DriverMain;
