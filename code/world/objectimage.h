// The shared starts of the saved object images, in the order and widths of
// the class chain. Pointer fields already hold their codes when an image is
// written (Swizzle_Pointers) and still hold them when it is read back.
#pragma once

#include <cstdint>
#include <type_traits>

#include "code/world/saveimage.h"

class GameObject;
class MissionObject;
class RadioObject;
class TechnoObject;
class FootObject;
struct FrameCountdown;

// The GameObject start of every object image: Coord, active flags, the
// place of the virtual table (0), state bits, Next, Trigger and Strength;
// 26 bytes.
void Put_Object_Base(ImageWriter& out, const GameObject& object);
void Get_Object_Base(ImageReader& in, GameObject& object);

void Put_Timer(ImageWriter& out, const FrameCountdown& timer);
void Get_Timer(ImageReader& in, FrameCountdown& timer);

// Through the radio: the GameObject start (26 bytes), the mission (12) and
// the radio (5): 43 bytes.
// Each Get_ answers false for a value outside what the field may hold.
void Put_Radio_Base(ImageWriter& out, const RadioObject& object);
bool Get_Radio_Base(ImageReader& in, RadioObject& object);
// The techno layer after the radio (47 bytes), and the foot layer after the
// techno layer (49 bytes).
void Put_Techno_Base(ImageWriter& out, const TechnoObject& object);
bool Get_Techno_Base(ImageReader& in, TechnoObject& object);
void Put_Foot_Base(ImageWriter& out, const FootObject& object);
bool Get_Foot_Base(ImageReader& in, FootObject& object);

template <class T>
inline uint32_t Pointer_Code(const T* pointer)
{
    return uint32_t(reinterpret_cast<uintptr_t>(pointer));
}

template <class T>
inline T* Code_Pointer(uint32_t value)
{
    return reinterpret_cast<T*>(uintptr_t(value));
}

// The image of an object that is its GameObject start and its type (by id):
// overlays, smudges and templates.
template <class Object>
void Put_Typed_Image(const Object& object, uint8_t* bytes)
{
    ImageWriter out(bytes, Object::IMAGE_SIZE);
    Put_Object_Base(out, object);
    out.U32(Pointer_Code(object.Class));
}

template <class Object>
bool Get_Typed_Image(Object& object, const uint8_t* bytes)
{
    using Type = std::remove_cvref_t<decltype(*object.Class)>;
    ImageReader in(bytes, Object::IMAGE_SIZE);
    Get_Object_Base(in, object);
    const uint32_t type = in.U32();
    object.Class = Code_Pointer<const Type>(type);
    return Type::Type_Record(int(type)) != nullptr;
}
