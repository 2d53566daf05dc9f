/* Proves that the cross-built MediaInfo.dll and sqlite3.dll work, the way the
 * plugin uses them: loaded at run time by full path, functions resolved by
 * their plain names.
 *
 * Usage: check-deps.exe DIR   (DIR holds MediaInfo.dll and sqlite3.dll)
 * Exit 0 when both answer; otherwise prints what failed and exits 1.
 * Built and run under Wine by build-deps.sh, for both architectures.
 */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

/* MediaInfo's C interface is stdcall on 32-bit Windows; SQLite's is cdecl. */
typedef const wchar_t *(__stdcall *MediaInfo_Option_fn)(void *, const wchar_t *, const wchar_t *);
typedef const char *(*sqlite3_libversion_fn)(void);
typedef int (*sqlite3_open_fn)(const char *, void **);
typedef int (*sqlite3_prepare_v2_fn)(void *, const char *, int, void **, const char **);
typedef int (*sqlite3_step_fn)(void *);
typedef int (*sqlite3_column_int_fn)(void *, int);
typedef int (*sqlite3_finalize_fn)(void *);
typedef int (*sqlite3_close_fn)(void *);

#define SQLITE_OK_ 0
#define SQLITE_ROW_ 100

static HMODULE load(const wchar_t *dir, const wchar_t *name)
{
    /* The buffer holds MAX_PATH wide characters including the terminator. _snwprintf returns a
       negative count when the joined text doesn't fit, and that stops the load here. */
    wchar_t path[MAX_PATH];
    if (_snwprintf(path, MAX_PATH, L"%ls\\%ls", dir, name) < 0) {
        fprintf(stderr, "check-deps: path too long\n");
        return NULL;
    }
    /* A text of exactly MAX_PATH characters fills the buffer without a terminator and still
       returns a non-negative count, so the last element is set to zero by hand. */
    path[MAX_PATH - 1] = 0;
    HMODULE module = LoadLibraryW(path);
    if (!module)
        fprintf(stderr, "check-deps: cannot load %ls (error %lu)\n", path, GetLastError());
    return module;
}

/* Reports a missing export by name and returns NULL. The caller casts the result to the matching
   typedef, whose calling convention must be that of the DLL or a 32-bit call would unbalance the
   stack. */
static FARPROC resolve(HMODULE module, const wchar_t *dll, const char *name)
{
    FARPROC function = GetProcAddress(module, name);
    if (!function)
        fprintf(stderr, "check-deps: %ls does not export %s\n", dll, name);
    return function;
}

static int check_mediainfo(const wchar_t *dir)
{
    HMODULE module = load(dir, L"MediaInfo.dll");
    if (!module)
        return 0;
    MediaInfo_Option_fn option = (MediaInfo_Option_fn)resolve(module, L"MediaInfo.dll", "MediaInfo_Option");
    if (!option)
        return 0;
    const wchar_t *version = option(NULL, L"Info_Version", L"");
    /* Compares just the 16 characters of the prefix, so any version number after the "v" passes.
       The NULL test comes first because wcsncmp must not be given a null pointer. */
    if (!version || wcsncmp(version, L"MediaInfoLib - v", 16) != 0) {
        fprintf(stderr, "check-deps: MediaInfo_Option(Info_Version) answered \"%ls\"\n",
                version ? version : L"(null)");
        return 0;
    }
    printf("MediaInfo.dll: %ls\n", version);
    return 1;
}

static int check_sqlite(const wchar_t *dir)
{
    HMODULE module = load(dir, L"sqlite3.dll");
    if (!module)
        return 0;
    const wchar_t *dll = L"sqlite3.dll";
    /* All seven functions are looked up before any result is tested, so one run lists every
       missing export instead of stopping at the first. */
    sqlite3_libversion_fn libversion = (sqlite3_libversion_fn)resolve(module, dll, "sqlite3_libversion");
    sqlite3_open_fn open = (sqlite3_open_fn)resolve(module, dll, "sqlite3_open");
    sqlite3_prepare_v2_fn prepare = (sqlite3_prepare_v2_fn)resolve(module, dll, "sqlite3_prepare_v2");
    sqlite3_step_fn step = (sqlite3_step_fn)resolve(module, dll, "sqlite3_step");
    sqlite3_column_int_fn column_int = (sqlite3_column_int_fn)resolve(module, dll, "sqlite3_column_int");
    sqlite3_finalize_fn finalize = (sqlite3_finalize_fn)resolve(module, dll, "sqlite3_finalize");
    sqlite3_close_fn close = (sqlite3_close_fn)resolve(module, dll, "sqlite3_close");
    if (!libversion || !open || !prepare || !step || !column_int || !finalize || !close)
        return 0;

    void *db = NULL;
    void *statement = NULL;
    int answer = -1;
    if (open(":memory:", &db) != SQLITE_OK_) {
        fprintf(stderr, "check-deps: sqlite3_open(:memory:) failed\n");
        /* sqlite3_open normally hands back a handle even when it fails, and that handle still has
           to be closed. */
        close(db);
        return 0;
    }
    /* step runs only if prepare succeeded, and the column is read only when a row is ready. On any
       failure answer keeps its -1, which the comparison with 42 below reports. */
    if (prepare(db, "SELECT 6 * 7", -1, &statement, NULL) == SQLITE_OK_ && step(statement) == SQLITE_ROW_)
        answer = column_int(statement, 0);
    /* Finalizing comes before closing, because sqlite3_close refuses a connection that still has
       statements. After a failed prepare the statement is NULL, which sqlite3_finalize accepts as
       a no-op. */
    finalize(statement);
    close(db);
    if (answer != 42) {
        fprintf(stderr, "check-deps: sqlite3.dll answered %d to SELECT 6 * 7\n", answer);
        return 0;
    }
    printf("sqlite3.dll: SQLite %s\n", libversion());
    return 1;
}

int main(void)
{
    int argc = 0;
    /* Takes the arguments from the wide command line, so a folder name outside the ANSI code page
       survives. */
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        fprintf(stderr, "usage: check-deps.exe DIR\n");
        return 2;
    }
    /* Both checks run before the results are combined, so a failing MediaInfo.dll doesn't hide a
       failure of sqlite3.dll. */
    int mediainfo_ok = check_mediainfo(argv[1]);
    int sqlite_ok = check_sqlite(argv[1]);
    return mediainfo_ok && sqlite_ok ? 0 : 1;
}
