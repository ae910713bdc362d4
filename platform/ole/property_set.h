#pragma once
// Property sets in compound files: the summary information and the document
// summary information streams, read and written through IPropertySetStorage
// and IPropertyStorage. Values of the types VT_I2, VT_I4, VT_UI4, VT_BOOL,
// VT_LPSTR, VT_LPWSTR and VT_FILETIME are read (others are skipped) and the
// same are written. Property identifiers only; names are not supported.
//
// Reading is bounded by the stream: counts, offsets and string lengths that
// reach past the section make the property set fail to open.

#include <cstdint>

#include "platform/ole/storage.h"

using PROPID = ULONG;
using VARTYPE = uint16_t;
using FMTID = GUID_OLE;
using CLSID = GUID_OLE;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_LPSTR = 30;
inline constexpr VARTYPE VT_LPWSTR = 31;
inline constexpr VARTYPE VT_FILETIME = 64;

inline constexpr PROPID PID_CODEPAGE = 1;
inline constexpr ULONG PRSPEC_LPWSTR = 0;
inline constexpr ULONG PRSPEC_PROPID = 1;
inline constexpr DWORD PROPSETFLAG_DEFAULT = 0;

// Summary information property ids.
inline constexpr PROPID PIDSI_TITLE = 2;
inline constexpr PROPID PIDSI_SUBJECT = 3;
inline constexpr PROPID PIDSI_AUTHOR = 4;
inline constexpr PROPID PIDSI_KEYWORDS = 5;
inline constexpr PROPID PIDSI_COMMENTS = 6;
inline constexpr PROPID PIDSI_LASTAUTHOR = 8;
inline constexpr PROPID PIDSI_REVNUMBER = 9;
inline constexpr PROPID PIDSI_PAGECOUNT = 14;
inline constexpr PROPID PIDSI_WORDCOUNT = 15;
inline constexpr PROPID PIDSI_CHARCOUNT = 16;

struct PROPVARIANT {
    VARTYPE vt = VT_EMPTY;
    WORD wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
    union {
        SHORT iVal;
        LONG lVal;
        ULONG ulVal;
        SHORT boolVal;
        LPSTR pszVal;
        LPWSTR pwszVal;
        ULONGLONG uhVal = 0;  // also VT_FILETIME, low part first
    };
};

struct PROPSPEC {
    ULONG ulKind = PRSPEC_PROPID;
    union {
        PROPID propid = 0;
        LPWSTR lpwstr;
    };
};

struct STATPROPSTG {
    LPWSTR lpwstrName = nullptr;
    PROPID propid = 0;
    VARTYPE vt = VT_EMPTY;
};

// Frees what a read value holds (strings) and empties it.
HRESULT PropVariantClear(PROPVARIANT* pvar);

class IEnumSTATPROPSTG : public IUnknown {
public:
    virtual HRESULT Next(ULONG celt, STATPROPSTG* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATPROPSTG** ppenum) = 0;
};

class IPropertyStorage : public IUnknown {
public:
    // Each value asked for is filled (VT_EMPTY when the set lacks it); S_FALSE
    // when none was there. Strings are allocated with CoTaskMemAlloc.
    virtual HRESULT ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) = 0;
    virtual HRESULT WriteMultiple(ULONG cpspec, const PROPSPEC rgpspec[], const PROPVARIANT rgpropvar[],
                                  PROPID propidNameFirst) = 0;
    virtual HRESULT DeleteMultiple(ULONG cpspec, const PROPSPEC rgpspec[]) = 0;
    // Writes the set into its stream (also done on the last Release).
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT Enum(IEnumSTATPROPSTG** ppenum) = 0;
};

class IPropertySetStorage : public IUnknown {
public:
    virtual HRESULT Create(const FMTID& rfmtid, const CLSID* pclsid, DWORD grfFlags, DWORD grfMode,
                           IPropertyStorage** ppprstg) = 0;
    virtual HRESULT Open(const FMTID& rfmtid, DWORD grfMode, IPropertyStorage** ppprstg) = 0;
    virtual HRESULT Delete(const FMTID& rfmtid) = 0;
};

extern const FMTID FMTID_SummaryInformation;
extern const FMTID FMTID_DocSummaryInformation;
extern const FMTID FMTID_UserDefinedProperties;

// The property-set interface of a storage (also reached by QueryInterface
// with IID_IPropertySetStorage).
HRESULT StgCreatePropSetStg(IStorage* pStorage, DWORD reserved, IPropertySetStorage** ppPropSetStg);
