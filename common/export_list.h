/* How a library writes down its exports once.
 *
 * Each library keeps one X-macro list of its exports in its public header:
 * FN(result, name, (parameters)) for a plain function, OBJ(type) for an
 * object type's new_type/delete_type pair and CLASS(name) for a C++ class
 * whose members, table and type information are exported. The header expands the list with
 * X_DECLARE_FN or X_DECLARE_OBJ into the prototypes and the pointer types
 * (name_fn) that callers bind with; cmake/exports.cmake reads the same lines
 * to write the library's version script (on Windows its module definition
 * file) and the list its export test compares with the exports. A name is
 * declared, exported and checked from one line, and a definition that
 * differs from its line does not compile. */
#ifndef EXPORT_LIST_H
#define EXPORT_LIST_H

#ifdef _WIN32
#define X_API /* a DLL exports what its module definition file lists */
#else
#define X_API __attribute__((visibility("default")))
#endif

#define X_DECLARE_FN(result, name, params)                                                                             \
    X_API result name params;                                                                                          \
    typedef result(*name##_fn) params;

#define X_DECLARE_OBJ(type)                                                                                            \
    struct type;                                                                                                       \
    X_API int new_##type(struct type **out);                                                                           \
    X_API int delete_##type(struct type **p);                                                                          \
    typedef int (*new_##type##_fn)(struct type * *out);                                                                \
    typedef int (*delete_##type##_fn)(struct type * *p);

/* Classes are declared where they are defined; the list only exports them. */
#define X_DECLARE_CLASS(name)

#endif
