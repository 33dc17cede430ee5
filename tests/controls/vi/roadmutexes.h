/* Shared by the road VI's clump sources (roadrun.c, propnode.c,
 * rangerun.c): the mutexes of the four controls' transfer records, made at
 * the init message and freed at disposal. Include after road_offsets.h. */
#ifndef QB_ROAD_MUTEXES_H
#define QB_ROAD_MUTEXES_H

static void MakeOrFreeMutexes(DataSpace *ds, int32_t create) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, level), create);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, reading), create);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, on), create);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, note), create);
}

#endif
