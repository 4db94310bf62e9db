#pragma once
// Local transforms as the scene model keeps them: a position, Euler angles in
// degrees applied X first, then Y, then Z (the node matrix is
// T * Rz * Ry * Rx * S), and a scale. Conversions between those parts and
// Assimp's matrices, done in double precision.
#include <assimp/types.h>
#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
// The double-precision matrices need the template definitions.
#include <assimp/vector3.inl>
#include <assimp/matrix3x3.inl>
#include <assimp/matrix4x4.inl>
#include <assimp/quaternion.inl>

#include "base/Vec3.h"

using Matrix4d = aiMatrix4x4t<double>;

struct TransformParts {
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 rotation{0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

Matrix4d toDouble(const aiMatrix4x4& m);
aiMatrix4x4 toFloat(const Matrix4d& m);

// True when every element is a finite number.
bool isFinite(const Matrix4d& m);

// Splits a matrix into position, Euler angles and scale. A mirroring matrix
// gets a negative x scale; shear is dropped.
TransformParts decompose(const Matrix4d& m);
// The matrix T * Rz * Ry * Rx * S of the parts.
Matrix4d compose(const TransformParts& parts);
// Rotation of Euler angles in degrees (X first, then Y, then Z).
Matrix4d rotationMatrix(const Vec3& degrees);
// The same rotation as a quaternion.
aiQuaternion rotationQuaternion(const Vec3& degrees);

// Of the two Euler triples that give the same rotation, the one closest to
// `previous`, each angle moved by whole turns to within 180 degrees of the
// previous angle, so that angles interpolated one by one take the short way.
Vec3 unwrapEuler(const Vec3& angles, const Vec3& previous);
