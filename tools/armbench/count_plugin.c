/* A qemu-user TCG plugin that counts the guest instructions executed between two marker
 * functions: counting starts when a translation block at the address given as begin=0x...
 * runs, and stops at the block at end=0x...; each window's total (all threads together) is
 * printed to stderr as "armbench instructions N".
 *
 * Debian's qemu-user ships no plugin header, so the few entry points used here are declared
 * below, as the plugin interface of version 1 defines them. */
#include <inttypes.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
typedef struct {
    const char *target_name;
    struct {
        int min;
        int cur;
    } version;
    bool system_emulation;
    union {
        struct {
            int smp_vcpus;
            int max_vcpus;
        } system;
    };
} qemu_info_t;

struct qemu_plugin_tb;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* One counter per guest thread, each on its own cache line; a thread only adds to its own. */
enum { kMaxThreads = 64 };
static struct {
    uint64_t n;
    char pad[56];
} counts[kMaxThreads];
static volatile int counting;
static uint64_t beginAddr, endAddr;

static void onBlock(unsigned int vcpu, void *insns)
{
    if (counting) {
        counts[vcpu % kMaxThreads].n += (uintptr_t)insns;
    }
}

static void onBegin(unsigned int vcpu, void *unused)
{
    (void)vcpu;
    (void)unused;
    for (int i = 0; i < kMaxThreads; ++i) {
        counts[i].n = 0;
    }
    __atomic_store_n(&counting, 1, __ATOMIC_SEQ_CST);
}

static void onEnd(unsigned int vcpu, void *unused)
{
    (void)vcpu;
    (void)unused;
    __atomic_store_n(&counting, 0, __ATOMIC_SEQ_CST);
    uint64_t total = 0;
    for (int i = 0; i < kMaxThreads; ++i) {
        total += counts[i].n;
    }
    fprintf(stderr, "armbench instructions %" PRIu64 "\n", total);
}

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    const uint64_t at = qemu_plugin_tb_vaddr(tb);
    if (at == beginAddr) {
        qemu_plugin_register_vcpu_tb_exec_cb(tb, onBegin, QEMU_PLUGIN_CB_NO_REGS, NULL);
    } else if (at == endAddr) {
        qemu_plugin_register_vcpu_tb_exec_cb(tb, onEnd, QEMU_PLUGIN_CB_NO_REGS, NULL);
    } else {
        const uintptr_t n = qemu_plugin_tb_n_insns(tb);
        qemu_plugin_register_vcpu_tb_exec_cb(tb, onBlock, QEMU_PLUGIN_CB_NO_REGS, (void *)n);
    }
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info,
                                                               int argc, char **argv)
{
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "begin=", 6) == 0) {
            beginAddr = strtoull(argv[i] + 6, NULL, 0);
        } else if (strncmp(argv[i], "end=", 4) == 0) {
            endAddr = strtoull(argv[i] + 4, NULL, 0);
        }
    }
    if (beginAddr == 0 || endAddr == 0) {
        fprintf(stderr, "count_plugin: begin=ADDR and end=ADDR are needed\n");
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
    return 0;
}
