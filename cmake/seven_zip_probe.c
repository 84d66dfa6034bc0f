/* Prints the interface type that the archive library reports: 0 for tables
   without destructor slots, 1 with them (libraries without GetModuleProp). */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

typedef struct {
    uint16_t vt;
    uint16_t reserved[3];
    union {
        uint32_t ulVal;
        uint64_t uhVal;
    } value;
} ProbeVariant;

typedef int32_t (*GetModulePropFn)(uint32_t, ProbeVariant*);

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    void* handle = dlopen(argv[1], RTLD_NOW);
    if (!handle) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    GetModulePropFn getModuleProp = (GetModulePropFn)dlsym(handle, "GetModuleProp");
    unsigned type = 1;
    if (getModuleProp) {
        ProbeVariant v = {0};
        if (getModuleProp(0, &v) == 0 && v.vt == 19) {
            type = v.value.ulVal;
        }
    }
    printf("%u\n", type);
    return 0;
}
