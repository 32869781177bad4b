#pragma once

// How an image's instance name becomes the names of its two ActionScript 3
// classes, and how a list's images get classes that do not collide.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packer/image_classes.h"  // ImageClasses

namespace veldrin {

// The unqualified name of an image's sprite class, one every compiler takes
// (ActionScript 3 and Haxe, whose type names start with an upper-case ASCII
// letter): the name transliterated to ASCII, split into words at every
// character that is not a letter or digit, each word's first letter upper
// case, the words joined. A name that would start with a digit gets the
// prefix "Image", an empty one is "Image", and one that is a top-level
// ActionScript class ("Object", "String", ...) gets the suffix "Image":
// "logo" gives "Logo", "two words" "TwoWords", "v1.2" "V12", "09 start"
// "Image09Start". pInstanceName is UTF-8 (the UTF-16 overload is the same rule).
std::string ClassNameOf(std::string_view pInstanceName);
std::string ClassNameOf(std::u16string_view pInstanceName);

// The bitmap's class is the sprite's class name with this suffix.
inline constexpr std::string_view kBitmapClassSuffix = "BitmapData";

// Why pPackage ("com.example.art") cannot hold the classes, naming the part
// at fault; nothing when it can. Each part must be an identifier starting
// with a lower-case ASCII letter, then ASCII letters, digits or '_', and no
// reserved word. The empty package (top level) is fine.
std::optional<std::string> PackageProblem(std::string_view pPackage);

// "Logo" in "com.example.art" gives "com.example.art.Logo"; at top level "Logo".
std::string QualifiedClassName(std::string_view pPackage, std::string_view pClass);

// What a list's images are called as classes: one entry per image, in list
// order, and one warning per image whose class had to be renamed.
struct ClassAssignment {
    std::vector<ImageClasses> Classes;  // the bitmap's: the sprite's + kBitmapClassSuffix
    std::vector<std::string> Warnings;  // UTF-8, one line each
    // The first renamed image's position, for a front end that refuses
    // collisions (--strict); nothing when no class collided.
    std::optional<std::size_t> FirstCollision;
};

// Gives each image (instance name and file, in list order) its classes in
// pPackage. A class that an earlier image already has (as its sprite or
// bitmap class) goes to the later image with 2, 3, ... appended, the first
// number free, and a warning names both files.
ClassAssignment AssignClassNames(std::span<const std::u16string> pInstanceNames,
                                 std::span<const std::filesystem::path> pFiles, std::string_view pPackage);

// The bytes pClasses' code and links add to a movie after its images, for an
// estimate of its size before it is written (ids take the same room whatever
// their values).
std::uint64_t ClassTagBytes(std::span<const ImageClasses> pClasses);

}  // namespace veldrin
