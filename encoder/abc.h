#pragma once

// AVM2 bytecode (an ABC file, version 46.16), as small as the classes of a
// library of images need: a class that extends a player class, with a
// constructor that hands its arguments to super, defined by one script.
// One function per structure of the format; each appends to a ByteWriter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/byte_writer.h"

namespace veldrin {

// Variable-length integers: 7 bits a byte, low bits first, the top bit set
// on every byte but the last (u30 and u32 share the form; at most 5 bytes).
void AbcU30(ByteWriter& pOut, std::uint32_t pValue);

// Constant kinds, as option values and namespaces carry them.
enum class AbcConstant : std::uint8_t {
    UInt = 0x04,
    True = 0x0B,
    PackageNamespace = 0x16,
};

// The constant pool (cpool_info). Each entry is added once and its index
// handed back; index 0 is the pool's implied "none" entry. Only the kinds
// these classes use: unsigned integers, strings, package namespaces and
// qualified names.
class AbcConstantPool {
public:
    std::uint32_t UInt(std::uint32_t pValue);
    std::uint32_t String(std::string_view pText);
    std::uint32_t PackageNamespace(std::string_view pPackage);
    // A multiname of kind QName: pName in the package pPackage ("" for top level).
    std::uint32_t QName(std::string_view pPackage, std::string_view pName);
    void Write(ByteWriter& pOut) const;

private:
    struct Namespace {
        std::uint32_t Name;
        bool operator==(const Namespace&) const = default;
    };
    struct Multiname {
        std::uint32_t Namespace, Name;
        bool operator==(const Multiname&) const = default;
    };
    std::vector<std::uint32_t> m_lstUInts;
    std::vector<std::string> m_lstStrings;
    std::vector<Namespace> m_lstNamespaces;
    std::vector<Multiname> m_lstMultinames;
};

// An optional parameter's default value (option_detail).
struct AbcOption {
    std::uint32_t Value = 0;  // a pool index, by Kind
    AbcConstant Kind = AbcConstant::True;
};

// method_info: parameter types (multiname indices), any return type, no name.
struct AbcMethod {
    std::vector<std::uint32_t> ParamTypes;
    std::vector<AbcOption> Options;  // defaults of the last Options.size() parameters
};
void AbcMethodInfo(ByteWriter& pOut, const AbcMethod& pMethod);

// instance_info of a sealed class with no interfaces and no instance traits.
struct AbcInstance {
    std::uint32_t Name = 0;       // multiname
    std::uint32_t SuperName = 0;  // multiname
    std::uint32_t Init = 0;       // the constructor's method
};
void AbcInstanceInfo(ByteWriter& pOut, const AbcInstance& pInstance);

// class_info with no static traits.
void AbcClassInfo(ByteWriter& pOut, std::uint32_t pClassInit);

// script_info whose one trait is a class in slot 1.
void AbcScriptInfo(ByteWriter& pOut, std::uint32_t pScriptInit, std::uint32_t pClassName, std::uint32_t pClass);

// method_body_info with no exceptions and no traits. Players verify the
// stack and scope figures against the code.
struct AbcMethodBody {
    std::uint32_t Method = 0;
    std::uint32_t MaxStack = 0;
    std::uint32_t LocalCount = 0;
    std::uint32_t InitScopeDepth = 0;
    std::uint32_t MaxScopeDepth = 0;
    Bytes Code;
};
void AbcMethodBodyInfo(ByteWriter& pOut, const AbcMethodBody& pBody);

// The player classes an image's classes extend.
enum class PlayerClass {
    MovieClip,   // flash.display.MovieClip: constructor of no arguments
    BitmapData,  // flash.display.BitmapData: (width:int, height:int, transparent:Boolean = true,
                 // fillColor:uint = 0xFFFFFFFF)
};

}  // namespace veldrin
