// The ABC structures, each laid out as the AVM2 overview gives it.
#include <algorithm>

#include "encoder/abc.h"

namespace veldrin {

namespace {

// Each multiname entry in the pool starts with this kind byte, followed by its namespace and name
// indices.
constexpr std::uint8_t kQName = 0x07;        // multiname kind
constexpr std::uint8_t kHasOptional = 0x08;  // method_info flag
constexpr std::uint8_t kClassSealed = 0x01;  // instance_info flag
constexpr std::uint8_t kTraitClass = 0x04;   // trait kind, no attributes
constexpr std::uint32_t kClassTraitSlot = 1;

// Entry i of a pool is index i + 1; the pool's count is the entries plus
// the implied entry 0, or 0 when there are none.
template <typename T>
std::uint32_t IndexOf(std::vector<T>& pPool, const T& pEntry) {
    // Interns pEntry by linear search: an equal entry already present returns its old index, so
    // every distinct value appears once. With a string pool holding "a", adding "b" appends it and
    // returns 2, and adding "a" again returns 1.
    const auto at = std::find(pPool.begin(), pPool.end(), pEntry);
    if (at != pPool.end()) {
        return static_cast<std::uint32_t>(at - pPool.begin()) + 1;
    }
    pPool.push_back(pEntry);
    return static_cast<std::uint32_t>(pPool.size());
}

void PoolCount(ByteWriter& pOut, std::size_t pEntries) {
    // An empty pool writes 0 rather than 1; with three entries the count written is 4.
    AbcU30(pOut, pEntries == 0 ? 0 : static_cast<std::uint32_t>(pEntries) + 1);
}

}  // namespace

void AbcU30(ByteWriter& pOut, std::uint32_t pValue) {
    // Worked example: 300 is 0x12C, so the first byte is 0x2C | 0x80 = 0xAC and the loop leaves 2,
    // written as 0x02; values under 0x80 take a single byte.
    while (pValue >= 0x80) {
        pOut.U8(static_cast<std::uint8_t>(pValue & 0x7F) | 0x80);
        pValue >>= 7;
    }
    pOut.U8(static_cast<std::uint8_t>(pValue));
}

std::uint32_t AbcConstantPool::UInt(std::uint32_t pValue) { return IndexOf(m_lstUInts, pValue); }

std::uint32_t AbcConstantPool::String(std::string_view pText) { return IndexOf(m_lstStrings, std::string(pText)); }

std::uint32_t AbcConstantPool::PackageNamespace(std::string_view pPackage) {
    // The package name goes into the string pool first, and the namespace entry holds that
    // string's index, so repeating a package reuses both entries.
    return IndexOf(m_lstNamespaces, Namespace{String(pPackage)});
}

std::uint32_t AbcConstantPool::QName(std::string_view pPackage, std::string_view pName) {
    // The namespace is made before the name's string, so a new package's string precedes the name
    // in the pool.
    const std::uint32_t ns = PackageNamespace(pPackage);
    return IndexOf(m_lstMultinames, Multiname{ns, String(pName)});
}

void AbcConstantPool::Write(ByteWriter& pOut) const {
    AbcU30(pOut, 0);  // int_count: no signed integers
    // Entries are written in the order they were added, which keeps each index handed out equal to
    // its position plus one.
    PoolCount(pOut, m_lstUInts.size());
    for (const std::uint32_t value : m_lstUInts) {
        AbcU30(pOut, value);  // u32, the same variable-length form
    }
    AbcU30(pOut, 0);  // double_count
    PoolCount(pOut, m_lstStrings.size());
    for (const std::string& text : m_lstStrings) {
        AbcU30(pOut, static_cast<std::uint32_t>(text.size()));  // string_info: size, then UTF-8
        // The size written is the byte count of the UTF-8 text, not a count of characters.
        pOut.Raw(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    PoolCount(pOut, m_lstNamespaces.size());
    for (const Namespace& ns : m_lstNamespaces) {
        // Each namespace is written as a package namespace, the only kind this pool adds.
        pOut.U8(static_cast<std::uint8_t>(AbcConstant::PackageNamespace));
        AbcU30(pOut, ns.Name);
    }
    AbcU30(pOut, 0);  // ns_set_count
    PoolCount(pOut, m_lstMultinames.size());
    for (const Multiname& name : m_lstMultinames) {
        pOut.U8(kQName);
        AbcU30(pOut, name.Namespace);
        AbcU30(pOut, name.Name);
    }
}

void AbcMethodInfo(ByteWriter& pOut, const AbcMethod& pMethod) {
    AbcU30(pOut, static_cast<std::uint32_t>(pMethod.ParamTypes.size()));  // param_count
    AbcU30(pOut, 0);                                                      // return_type: any
    for (const std::uint32_t type : pMethod.ParamTypes) {
        AbcU30(pOut, type);
    }
    AbcU30(pOut, 0);  // name: none
    // Flags are either 0 or kHasOptional; the option count and details follow only when options
    // are present.
    pOut.U8(pMethod.Options.empty() ? 0 : kHasOptional);
    if (!pMethod.Options.empty()) {
        AbcU30(pOut, static_cast<std::uint32_t>(pMethod.Options.size()));  // option_count
        for (const AbcOption& option : pMethod.Options) {
            AbcU30(pOut, option.Value);
            pOut.U8(static_cast<std::uint8_t>(option.Kind));
        }
    }
}

void AbcInstanceInfo(ByteWriter& pOut, const AbcInstance& pInstance) {
    AbcU30(pOut, pInstance.Name);
    AbcU30(pOut, pInstance.SuperName);
    pOut.U8(kClassSealed);  // flags: no protected namespace follows
    AbcU30(pOut, 0);        // intrf_count
    AbcU30(pOut, pInstance.Init);
    AbcU30(pOut, 0);  // trait_count
}

void AbcClassInfo(ByteWriter& pOut, std::uint32_t pClassInit) {
    AbcU30(pOut, pClassInit);
    AbcU30(pOut, 0);  // trait_count
}

void AbcScriptInfo(ByteWriter& pOut, std::uint32_t pScriptInit, std::uint32_t pClassName, std::uint32_t pClass) {
    AbcU30(pOut, pScriptInit);
    AbcU30(pOut, 1);  // trait_count
    AbcU30(pOut, pClassName);
    pOut.U8(kTraitClass);
    AbcU30(pOut, kClassTraitSlot);  // slot_id
    AbcU30(pOut, pClass);           // classi
}

void AbcMethodBodyInfo(ByteWriter& pOut, const AbcMethodBody& pBody) {
    AbcU30(pOut, pBody.Method);
    AbcU30(pOut, pBody.MaxStack);
    AbcU30(pOut, pBody.LocalCount);
    AbcU30(pOut, pBody.InitScopeDepth);
    AbcU30(pOut, pBody.MaxScopeDepth);
    // The code's byte length is written as a u30 ahead of the raw code.
    AbcU30(pOut, static_cast<std::uint32_t>(pBody.Code.size()));
    pOut.Raw(pBody.Code);
    AbcU30(pOut, 0);  // exception_count
    AbcU30(pOut, 0);  // trait_count
}

}  // namespace veldrin
