/* A host that loads the library at run time and runs its entry points:
   Finalize before any Initialize, two Initialize calls, Register, then two
   Finalize calls. Exits 0 when every entry point was found and ran. */
#include <dlfcn.h>
#include <stdio.h>

typedef void (*EntryPoint)(void);

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s libveltlib.so\n", argv[0]);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  const char* names[3] = {"Initialize", "Finalize", "Register"};
  EntryPoint entry[3];
  for (int i = 0; i < 3; ++i) {
    *(void**)&entry[i] = dlsym(lib, names[i]);
    if (!entry[i]) {
      fprintf(stderr, "dlsym %s: %s\n", names[i], dlerror());
      return 1;
    }
  }
  entry[1]();
  entry[0]();
  entry[0]();
  entry[2]();
  entry[1]();
  entry[1]();
  if (dlclose(lib) != 0) {
    fprintf(stderr, "dlclose: %s\n", dlerror());
    return 1;
  }
  printf("LoadPackage: Initialize, Register and Finalize ran\n");
  return 0;
}
