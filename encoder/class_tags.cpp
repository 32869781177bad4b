// The code that defines an image's classes, and the tags that carry it:
// DoABC with one script per class, SymbolClass linking characters to classes.
#include <array>
#include <span>

#include "encoder/abc.h"
#include "encoder/tag_maker.h"

namespace veldrin {

namespace {

struct PlayerName {
    std::string_view Package, Name;
};

// A player class's ancestors from Object down, the class itself last: the
// scopes a subclass is built through.
std::span<const PlayerName> AncestorsOf(PlayerClass pBase) {
    static constexpr std::array<PlayerName, 7> kMovieClip = {{{"", "Object"},
                                                              {"flash.events", "EventDispatcher"},
                                                              {"flash.display", "DisplayObject"},
                                                              {"flash.display", "InteractiveObject"},
                                                              {"flash.display", "DisplayObjectContainer"},
                                                              {"flash.display", "Sprite"},
                                                              {"flash.display", "MovieClip"}}};
    static constexpr std::array<PlayerName, 2> kBitmapData = {{{"", "Object"}, {"flash.display", "BitmapData"}}};
    if (pBase == PlayerClass::BitmapData) {
        return kBitmapData;
    }
    return kMovieClip;
}

namespace op {
constexpr std::uint8_t kGetLocal0 = 0xD0, kGetLocal1 = 0xD1, kGetLocal2 = 0xD2, kGetLocal3 = 0xD3, kGetLocal = 0x62;
constexpr std::uint8_t kPushScope = 0x30, kPopScope = 0x1D, kGetScopeObject = 0x65;
constexpr std::uint8_t kGetLex = 0x60, kNewClass = 0x58, kInitProperty = 0x68;
constexpr std::uint8_t kConstructSuper = 0x49, kReturnVoid = 0x47;
}  // namespace op

// The constructor: BitmapData's takes its four arguments on to super.
AbcMethod Constructor(AbcConstantPool& pPool, PlayerClass pBase) {
    AbcMethod method;
    if (pBase == PlayerClass::BitmapData) {
        const std::uint32_t intType = pPool.QName("", "int");
        method.ParamTypes = {intType, intType, pPool.QName("", "Boolean"), pPool.QName("", "uint")};
        method.Options = {{static_cast<std::uint32_t>(AbcConstant::True), AbcConstant::True},
                          {pPool.UInt(0xFFFFFFFF), AbcConstant::UInt}};
    }
    return method;
}

Bytes ConstructorCode(PlayerClass pBase) {
    ByteWriter code;
    code.U8(op::kGetLocal0).U8(op::kPushScope).U8(op::kGetLocal0);
    std::uint32_t arguments = 0;
    if (pBase == PlayerClass::BitmapData) {
        code.U8(op::kGetLocal1).U8(op::kGetLocal2).U8(op::kGetLocal3).U8(op::kGetLocal).U8(4);
        arguments = 4;
    }
    code.U8(op::kConstructSuper);
    AbcU30(code, arguments);
    code.U8(op::kReturnVoid);
    return std::move(code).Take();
}

// The global object's scope, each ancestor's pushed in turn, the class made
// from its base, the scopes popped and the class stored in the global object.
Bytes ScriptInitCode(AbcConstantPool& pPool, std::span<const PlayerName> pAncestors, std::uint32_t pClassName) {
    ByteWriter code;
    code.U8(op::kGetLocal0).U8(op::kPushScope);
    code.U8(op::kGetScopeObject).U8(0);
    for (const PlayerName& ancestor : pAncestors) {
        code.U8(op::kGetLex);
        AbcU30(code, pPool.QName(ancestor.Package, ancestor.Name));
        code.U8(op::kPushScope);
    }
    code.U8(op::kGetLex);
    AbcU30(code, pPool.QName(pAncestors.back().Package, pAncestors.back().Name));
    code.U8(op::kNewClass).U8(0);
    for (std::size_t i = 0; i < pAncestors.size(); ++i) {
        code.U8(op::kPopScope);
    }
    code.U8(op::kInitProperty);
    AbcU30(code, pClassName);
    code.U8(op::kReturnVoid);
    return std::move(code).Take();
}

}  // namespace

Bytes TagMaker::GetClassAbc(std::string_view pPackage, std::string_view pName, PlayerClass pBase) const {
    constexpr std::uint32_t kInstanceInit = 0, kClassInit = 1, kScriptInit = 2;
    const std::span<const PlayerName> ancestors = AncestorsOf(pBase);
    const auto scopes = static_cast<std::uint32_t>(ancestors.size()) + 1;  // the global object's and the ancestors'
    AbcConstantPool pool;
    const std::uint32_t className = pool.QName(pPackage, pName);
    const std::uint32_t superName = pool.QName(ancestors.back().Package, ancestors.back().Name);
    const AbcMethod constructor = Constructor(pool, pBase);
    const auto stack = static_cast<std::uint32_t>(constructor.ParamTypes.size()) + 1;  // this and the arguments
    // The class initialiser runs in the script's scopes, the constructor in
    // those and the class's; each pushes its own receiver.
    const AbcMethodBody bodies[] = {
        {kInstanceInit, stack, stack, scopes + 1, scopes + 2, ConstructorCode(pBase)},
        {kClassInit, 1, 1, scopes, scopes + 1, {op::kGetLocal0, op::kPushScope, op::kReturnVoid}},
        {kScriptInit, 2, 1, 1, 1 + scopes, ScriptInitCode(pool, ancestors, className)},
    };
    ByteWriter abc;
    abc.U16(16).U16(46);  // minor_version, major_version
    pool.Write(abc);
    AbcU30(abc, 3);  // method_count
    AbcMethodInfo(abc, constructor);
    AbcMethodInfo(abc, {});
    AbcMethodInfo(abc, {});
    AbcU30(abc, 0);  // metadata_count
    AbcU30(abc, 1);  // class_count
    AbcInstanceInfo(abc, {className, superName, kInstanceInit});
    AbcClassInfo(abc, kClassInit);
    AbcU30(abc, 1);  // script_count
    AbcScriptInfo(abc, kScriptInit, className, 0);
    AbcU30(abc, 3);  // method_body_count
    for (const AbcMethodBody& body : bodies) {
        AbcMethodBodyInfo(abc, body);
    }
    return std::move(abc).Take();
}

Bytes TagMaker::GetDoABC(std::uint32_t pFlags, std::string_view pName, std::span<const std::uint8_t> pAbc) const {
    ByteWriter out;
    const std::size_t tag = LongHeaderPlaceholder(out, TagCode::DoABC);
    out.U32(pFlags);   // Flags
    out.Utf8Z(pName);  // Name
    out.Raw(pAbc);     // ABCData
    PatchLength(out, tag);
    return std::move(out).Take();
}

Bytes TagMaker::GetSymbolClass(std::span<const SymbolClassLink> pLinks) const {
    ByteWriter out;
    const std::size_t tag = LongHeaderPlaceholder(out, TagCode::SymbolClass);
    out.U16(static_cast<std::uint16_t>(pLinks.size()));  // NumSymbols
    for (const SymbolClassLink& link : pLinks) {
        out.U16(link.CharacterId);  // Tag
        out.Utf8Z(link.ClassName);  // Name
    }
    PatchLength(out, tag);
    return std::move(out).Take();
}

}  // namespace veldrin
