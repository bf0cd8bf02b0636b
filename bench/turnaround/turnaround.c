// The client's own time of each statement, told apart from the round trip, for a program preloaded
// with this library (LD_PRELOAD). On every socket it watches the sends and the reads: a statement's
// client time runs from the last read of the reply before a send to that send, its cycle from the
// send before to that send. The benchmark names the phase it times (TurnaroundPhase); at exit each
// phase's statements are printed, one line each:
//   TURNAROUND <tab> phase <tab> statements <tab> client mean us <tab> client median us <tab> cycle mean us
// Round trips differ from machine to machine; the time a client takes between them does not depend
// on them, so the two tell how a figure moves on a machine with a shorter round trip.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

enum { kPhases = 64, kSockets = 64 };
// A gap longer than this is a rest between passes, not a statement.
static const long kLongestStatementNs = 200000;

static ssize_t (*realSendTo)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
static ssize_t (*realRecvFrom)(int, void*, size_t, int, struct sockaddr*, socklen_t*);

struct Phase {
    char name[96];
    int* clientNs;
    int count, room;
    long cycleNsSum;
};
static struct Phase* phases[kPhases];
static int phaseCount;
static _Atomic int currentPhase = -1;
static pthread_mutex_t phaseLock = PTHREAD_MUTEX_INITIALIZER;

// Per socket: the last read with data, the last send, and the phase of that send.
struct Socket {
    long lastRead, lastSend;
    int phase;
};
static struct Socket sockets[kSockets];

static long NowNs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000L + now.tv_nsec;
}

__attribute__((constructor)) static void Init(void) {
    realSendTo = dlsym(RTLD_NEXT, "sendto");
    realRecvFrom = dlsym(RTLD_NEXT, "recvfrom");
}

// Called by the benchmark before each timed part; null ends the phase.
void TurnaroundPhase(const char* name) {
    if (!name) {
        atomic_store(&currentPhase, -1);
        return;
    }
    pthread_mutex_lock(&phaseLock);
    int found = -1;
    for (int i = 0; i < phaseCount && found < 0; ++i)
        if (strcmp(phases[i]->name, name) == 0) found = i;
    if (found < 0 && phaseCount < kPhases) {
        phases[phaseCount] = calloc(1, sizeof(struct Phase));
        snprintf(phases[phaseCount]->name, sizeof phases[phaseCount]->name, "%s", name);
        found = phaseCount++;
    }
    pthread_mutex_unlock(&phaseLock);
    atomic_store(&currentPhase, found);
}

static void Record(int fd, long now) {
    struct Socket* socket = &sockets[fd];
    const int phase = atomic_load(&currentPhase);
    if (phase >= 0 && socket->phase == phase && socket->lastRead > socket->lastSend &&
        now - socket->lastSend < kLongestStatementNs) {
        struct Phase* p = phases[phase];
        if (p->count == p->room) {
            p->room = p->room ? 2 * p->room : 4096;
            p->clientNs = realloc(p->clientNs, sizeof(int) * (size_t)p->room);
        }
        p->clientNs[p->count++] = (int)(now - socket->lastRead);
        p->cycleNsSum += now - socket->lastSend;
    }
    socket->lastSend = now;
    socket->phase = phase;
}

ssize_t sendto(int fd, const void* buffer, size_t length, int flags, const struct sockaddr* to,
               socklen_t toLength) {
    if (fd >= 0 && fd < kSockets) Record(fd, NowNs());
    return realSendTo(fd, buffer, length, flags, to, toLength);
}

ssize_t send(int fd, const void* buffer, size_t length, int flags) {
    return sendto(fd, buffer, length, flags, NULL, 0);
}

ssize_t recvfrom(int fd, void* buffer, size_t length, int flags, struct sockaddr* from,
                 socklen_t* fromLength) {
    const ssize_t read = realRecvFrom(fd, buffer, length, flags, from, fromLength);
    if (read > 0 && !(flags & MSG_PEEK) && fd >= 0 && fd < kSockets) sockets[fd].lastRead = NowNs();
    return read;
}

ssize_t recv(int fd, void* buffer, size_t length, int flags) {
    return recvfrom(fd, buffer, length, flags, NULL, NULL);
}

static int Ascending(const void* a, const void* b) {
    return *(const int*)a - *(const int*)b;
}

__attribute__((destructor)) static void Report(void) {
    for (int i = 0; i < phaseCount; ++i) {
        struct Phase* p = phases[i];
        if (p->count == 0) continue;
        long sum = 0;
        for (int j = 0; j < p->count; ++j)
            sum += p->clientNs[j];
        qsort(p->clientNs, (size_t)p->count, sizeof(int), Ascending);
        printf("TURNAROUND\t%s\t%d\t%.2f\t%.2f\t%.2f\n", p->name, p->count, sum / 1e3 / p->count,
               p->clientNs[p->count / 2] / 1e3, p->cycleNsSum / 1e3 / p->count);
    }
}
