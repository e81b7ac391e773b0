#pragma once
// The entry points of the shared library libveltlib.so. Loading the library
// starts nothing: the host calls Initialize, which starts every unit of the
// package in the order of its unit table (a unit's work is done on the
// first call only; later calls are counted), and Finalize, which stops
// them in reverse on the call that matches the first Initialize. Units the
// library's first use started before the host's Initialize are left
// running by the host's Finalize (components made since rely on them).
// Finalize without Initialize does nothing. A unit whose start-up raises stops the
// units started before it and the error passes on to the caller.
// The form designer calls Register when it loads the package.

#ifdef __cplusplus
extern "C" {
#endif

void Initialize(void);
void Finalize(void);
void Register(void);

#ifdef __cplusplus
}
#endif
