// The Windows runtime is built with Microsoft's compiler, and the interfaces between it and the
// plug-in are its C++ classes: in the Windows build, which GCC compiles, every header of the boundary
// declares its classes so that GCC lays them out as Microsoft's compiler lays out the plain
// declarations, which Linux and Microsoft's compiler read. The plain form and the GCC-on-Windows form
// sit side by side under PGN_MSVC_LAYOUT, where:
// - overloads of a virtual function share their slots in the reverse order of their declaration:
//   the GCC-on-Windows form declares them in that order;
// - a virtual destructor takes one slot, a deleting destructor that receives flags (bit 0: free the
//   memory afterwards) and answers the object, where GCC makes two: the GCC-on-Windows form declares
//   that slot (__DeletingDestructor) and keeps the destructor itself out of the runtime's slots;
// - a member function that returns a structure receives `this` first and the hidden result pointer
//   second, where GCC passes them the other way round: the GCC-on-Windows form takes the result's
//   address as its argument, which both pass alike, and an inline form returns the value as before
//   (PGN_STRUCT_GETTER);
// - a derived class never places its fields in the tail padding of its base: the GCC-on-Windows form
//   fills that padding with a reserved field where a base leaves some (toolkit/interf.h).
//
// scripts/check-abi-layout.sh compares both layouts, class by class.
#pragma once

#if defined(_WIN32) && !defined(_MSC_VER)
#define PGN_MSVC_LAYOUT 1
#else
#define PGN_MSVC_LAYOUT 0
#endif

#if PGN_MSVC_LAYOUT

// The body of a deleting destructor: the object is destroyed as what it is (through its virtual
// destructor), and its memory freed when bit 0 asks for it. Bit 1, an array of such objects, never
// comes: the runtime cannot allocate the plug-in's classes, nor the plug-in the runtime's.
template <class T>
inline void* pgn_pDeletingDestructor(T* pt, unsigned nFlags) {
    void* pObjet = dynamic_cast<void*>(pt);
    pt->~T();
    if (nFlags & 1u) ::operator delete(pObjet);
    return pt;
}

// Microsoft's one destructor slot, where the plain form declares the virtual destructor. The root
// of a hierarchy declares it with PGN_DELETING_DESTRUCTOR and its own virtual destructor after the
// runtime's slots. CZTUnknown's slot has no body: each class derived from it answers the slot with
// PGN_DELETING_DESTRUCTOR_OVERRIDE (nothing in the plain form; either is followed by a semicolon)
// and declares its virtual destructor.
#define PGN_DELETING_DESTRUCTOR                           \
    virtual void* __DeletingDestructor(unsigned nFlags) { \
        return pgn_pDeletingDestructor(this, nFlags);     \
    }
#define PGN_DELETING_DESTRUCTOR_OVERRIDE                   \
    void* __DeletingDestructor(unsigned nFlags) override { \
        return pgn_pDeletingDestructor(this, nFlags);      \
    }

// A slot answering a structure, declared by the interface (followed by a semicolon), and implemented
// by a class that answers an expression of its own.
#define PGN_STRUCT_GETTER(type, name)        \
    virtual type* name(type* pResultat) = 0; \
    type name() {                            \
        type stResultat;                     \
        name(&stResultat);                   \
        return stResultat;                   \
    }
#define PGN_STRUCT_GETTER_RETURNS(type, name, expression) \
    type* name(type* pResultat) override {                \
        *pResultat = (expression);                        \
        return pResultat;                                 \
    }

#else

#define PGN_DELETING_DESTRUCTOR_OVERRIDE static_assert(true)
#define PGN_STRUCT_GETTER(type, name) virtual type name() = 0
#define PGN_STRUCT_GETTER_RETURNS(type, name, expression) \
    type name() override {                                \
        return (expression);                              \
    }

#endif
