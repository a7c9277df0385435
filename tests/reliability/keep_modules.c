/* Linked into every program of the sanitizer build only (VEMO_SANITIZE in CMakeLists.txt).
 *
 * LeakSanitizer checks for leaks when the process ends and names the library of each leaked block
 * by the address of the code that allocated it. Mesa unloads its driver (and the LLVM it brings)
 * before that, so its one-time blocks show as "<unknown module>" and no suppression can name
 * them. This dlclose, which the executable exports in place of libc's, keeps every library
 * loaded until the end; nothing in vemo depends on a library being unloaded. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
